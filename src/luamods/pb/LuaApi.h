#pragma once
#include <lua.hpp>

namespace city::luamods::pb {

// The functions of the "pb" table. Each finds the module state in upvalue 1.
// Errors are raised only here, after the C++ objects of a call are gone.
class LuaApi {
public:
    static void registerAll(lua_State* L, int table);

private:
    static int load(lua_State* L);
    static int loadfile(lua_State* L);
    static int encode(lua_State* L);
    static int decode(lua_State* L);
    static int pack(lua_State* L);
    static int unpack(lua_State* L);
    static int clear(lua_State* L);
    static int type(lua_State* L);
    static int types(lua_State* L);
    static int typesNext(lua_State* L);
    static int field(lua_State* L);
    static int fields(lua_State* L);
    static int fieldsNext(lua_State* L);
    static int enumValue(lua_State* L);
    static int defaults(lua_State* L);
    static int hook(lua_State* L);
    static int encodeHook(lua_State* L);
    static int option(lua_State* L);
    static int tohex(lua_State* L);
    static int fromhex(lua_State* L);
};

}  // namespace city::luamods::pb
