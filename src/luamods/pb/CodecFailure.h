#pragma once

#include <string>

namespace city::luamods::pb {

// The failure an encode or decode pass reports: kept as text, so the caller raises it only
// after the pass is gone.
class CodecFailure {
public:
    const std::string& error() const { return error_; }

protected:
    // Sets the error from a printf-style format; always false, for `return fail(...)`.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::string error_;
};

}  // namespace city::luamods::pb
