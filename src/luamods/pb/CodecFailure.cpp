/*
 * Formats the message into a fixed buffer and stores it in error_, replacing an earlier one; text
 * beyond 511 characters is cut off.
 */
#include "luamods/pb/CodecFailure.h"

#include <cstdarg>
#include <cstdio>

namespace city::luamods::pb {

bool CodecFailure::fail(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error_ = text;
    return false;
}

}  // namespace city::luamods::pb
