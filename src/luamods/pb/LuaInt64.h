#pragma once
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "luamods/pb/IntegerText.h"
#include "luamods/pb/Options.h"

namespace city::luamods::pb {

// Pushes a 64-bit integer in the selected mode. Numbers are doubles here, so
// the string modes keep exactness for values outside [INT_MIN, UINT_MAX].
inline void pushInt64(lua_State* L, Int64Mode mode, uint64_t bits, bool isSigned) {
    if (mode != Int64Mode::Number) {
        bool inRange = isSigned ? static_cast<int64_t>(bits) >= INT32_MIN &&
                                      static_cast<int64_t>(bits) <= int64_t{UINT32_MAX}
                                : bits <= UINT32_MAX;
        if (!inRange) {
            std::string text = IntegerText::format(bits, isSigned, mode == Int64Mode::HexString);
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
    }
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(bits)));
}

}  // namespace city::luamods::pb
