#pragma once

#include <lua.hpp>

#include <cassert>

namespace engine::lua {

// Asserts that a scope leaves the Lua stack as it found it (plus `pushed`
// values). Compiled out with NDEBUG.
class StackCheck {
public:
#ifndef NDEBUG
    // A null state (a reference whose state is closed) checks nothing.
    explicit StackCheck(lua_State* L, int pushed = 0)
        : L_(L), expected_(L ? lua_gettop(L) + pushed : 0) {}
    ~StackCheck() {
        assert((!L_ || lua_gettop(L_) == expected_) && "Lua stack left unbalanced");
    }

private:
    lua_State* L_;
    int expected_;
#else
    explicit StackCheck(lua_State*, int = 0) {}
#endif
};

}  // namespace engine::lua
