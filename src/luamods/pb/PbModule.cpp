/*
 * Builds and returns the table Lua receives when loading "pb".
 */
#include "luamods/pb/PbModule.h"

#include "luamods/pb/LuaApi.h"

extern "C" int luaopen_pb(lua_State* L) {
    lua_newtable(L);
    city::luamods::pb::LuaApi::registerAll(L, lua_gettop(L));
    return 1;
}
