/*
 * Steps through a container on the Lua stack in one of three modes chosen by open(). The caller
 * runs open(), then next() and pop() in turn until next() returns false, then close(). Whatever
 * the caller pushes above an element must be gone before pop().
 */
#include "luamods/sproto/ArrayCursor.h"

namespace city::luamods::sproto {

bool ArrayCursor::open(int index, bool keyed) {
    // A relative index would shift as next() pushes values; with five values on the stack, -1
    // becomes 5.
    if (index < 0) index = lua_gettop(L_) + index + 1;
    container_ = index;
    position_ = 0;
    if (lua_istable(L_, index)) {
        mode_ = keyed ? Mode::Next : Mode::Sequence;
        hasMetatable_ = lua_getmetatable(L_, index) != 0;
        if (hasMetatable_) lua_pop(L_, 1);
        if (keyed) lua_pushnil(L_);
        return true;
    }
    if (!luaL_getmetafield(L_, index, "__pairs")) return false;
    lua_pushvalue(L_, index);
    lua_call(L_, 1, 3);
    // The iterator function, its state and the control variable now sit above the container.
    container_ = lua_gettop(L_) - 2;
    mode_ = Mode::Pairs;
    return true;
}

bool ArrayCursor::next() {
    ++position_;
    switch (mode_) {
        case Mode::Sequence:
            if (hasMetatable_) {
                lua_pushinteger(L_, position_);
                lua_gettable(L_, container_);
            } else {
                lua_rawgeti(L_, container_, position_);
            }
            if (lua_isnil(L_, -1)) {
                lua_pop(L_, 1);
                return false;
            }
            return true;
        case Mode::Next:
            return lua_next(L_, container_) != 0;
        case Mode::Pairs:
            lua_pushvalue(L_, container_);
            lua_pushvalue(L_, container_ + 1);
            lua_pushvalue(L_, container_ + 2);
            lua_call(L_, 2, 2);
            if (lua_isnil(L_, -2)) {
                lua_pop(L_, 2);
                return false;
            }
            // The key becomes the control variable of the next iterator call, while key and value
            // stay on top for the caller.
            lua_pushvalue(L_, -2);
            lua_replace(L_, container_ + 2);
            return true;
    }
    return false;
}

void ArrayCursor::pop() {
    // In Next mode the key must stay, because lua_next() takes it from the top to find the
    // following entry.
    lua_pop(L_, mode_ == Mode::Pairs ? 2 : 1);
}

void ArrayCursor::close() {
    if (mode_ == Mode::Pairs) lua_pop(L_, 3);
}

}  // namespace city::luamods::sproto
