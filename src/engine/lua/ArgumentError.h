#pragma once

#include <stdexcept>
#include <string>

namespace engine::lua {

// A script value that does not convert to the native type asked for. The call
// boundary turns it into "bad argument #n to 'name' (...)".
class ArgumentError : public std::runtime_error {
public:
    ArgumentError(int index, const std::string& problem)
        : std::runtime_error(problem), index_(index) {}
    int index() const { return index_; }

private:
    int index_;
};

}  // namespace engine::lua
