#pragma once

#include <lua.hpp>

#include <exception>

namespace city::luamods::pbc {

// Turns a C++ exception (in practice bad_alloc) into a Lua error raised
// after the handler has finished, so no C++ frame is skipped.
template <lua_CFunction F>
int guarded(lua_State* L) {
    try {
        return F(L);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return lua_error(L);
}

}  // namespace city::luamods::pbc
