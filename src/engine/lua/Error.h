#pragma once

#include <stdexcept>
#include <string>

namespace engine::lua {

// A script error seen from C++: the interpreter's message plus the traceback
// of the failing script frames (empty when the error came from loading).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string traceback = {})
        : std::runtime_error(message), traceback_(std::move(traceback)) {}

    const std::string& traceback() const { return traceback_; }
    // Message and traceback as one text, the way the app logs it.
    std::string describe() const;

private:
    std::string traceback_;
};

}  // namespace engine::lua
