#include "engine/lua/LuaFunction.h"

namespace engine::lua {

lua_State* LuaFunction::pushSelf() const {
    if (!valid()) throw Error("attempt to call a released script function");
    lua_State* L = state();
    push(L);
    return L;
}

}  // namespace engine::lua
