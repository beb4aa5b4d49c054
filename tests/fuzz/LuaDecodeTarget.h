#pragma once

#include "LuaHost.h"

namespace fuzz {

// A target that decodes in one interpreter for the whole run. Each input's
// first byte is the selector, the rest the bytes, both handed to the global
// decode(selector, bytes) that setUp defines; an empty input is skipped.
// The target defines decodeTarget(); LuaDecodeTarget.cpp holds the entry
// point and makes the host from it on first use.
struct LuaDecodeTarget {
    lua_CFunction open;
    const char* global;  // the name the opened module gets
    void (*setUp)(LuaHost& lua);
};

const LuaDecodeTarget& decodeTarget();

}  // namespace fuzz
