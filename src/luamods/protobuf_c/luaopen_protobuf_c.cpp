/*
 * Registers the module table with envFunctions(), then adds the other four groups to that same
 * table, still on top, and returns it.
 */
#include "luamods/protobuf_c/luaopen_protobuf_c.h"

#include "luamods/protobuf_c/LuaSupport.h"

extern "C" int luaopen_protobuf_c(lua_State* L) {
    using namespace city::luamods::pbc;
    luaL_register(L, "protobuf.c", envFunctions());
    for (const luaL_Reg* group :
         {readFunctions(), writeFunctions(), patternFunctions(), decodeFunctions()})
        luaL_register(L, nullptr, group);
    return 1;
}
