/*
 * Keeps a registry table that maps a type's id to its array of field names. The arrays start empty
 * here, sized for the type's fields, and the registry keeps them alive between decodes.
 */
#include "luamods/protobuf_c/FieldNameCache.h"

#include "luamods/protobuf_c/Schema.h"

namespace city::luamods::pbc::fieldNameCache {

namespace {
// Its address is the registry key.
const char kRegistryKey = 0;
}  // namespace

void pushAll(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// `all` has to be an absolute index, since the pushes here shift relative ones.
void pushNames(lua_State* L, int all, const MessageType& type) {
    lua_rawgeti(L, all, static_cast<int>(type.id()));
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, static_cast<int>(type.fields().size()), 0);
    // One reference goes into the cache; the other stays on the stack as the result.
    lua_pushvalue(L, -1);
    lua_rawseti(L, all, static_cast<int>(type.id()));
}

void forget(lua_State* L, const Schema& env) {
    pushAll(L);
    env.forEachMessage([&](const MessageType& type) {
        lua_pushnil(L);
        lua_rawseti(L, -2, static_cast<int>(type.id()));
    });
    lua_pop(L, 1);
}

}  // namespace city::luamods::pbc::fieldNameCache
