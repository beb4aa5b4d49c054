/*
 * Keeps each interned name in a registry table, so its slot and text pointer stay valid until
 * release.
 */
#include "luamods/pb/LuaNameTable.h"

namespace city::luamods::pb {

LuaNameTable::LuaNameTable(lua_State* L) : L_(L) {
    lua_newtable(L);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaNameTable::release(lua_State* L) {
    luaL_unref(L, LUA_REGISTRYINDEX, ref_);
}

InternedName LuaNameTable::intern(const std::string& name) {
    auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    // Slots start at 1: with two names stored, the next gets slot 3.
    InternedName interned{static_cast<int>(names_.size()) + 1, nullptr};
    push(L_);
    lua_pushlstring(L_, name.data(), name.size());
    interned.lua = lua_tostring(L_, -1);
    lua_rawseti(L_, -2, interned.slot);
    lua_pop(L_, 1);
    names_.emplace(name, interned);
    return interned;
}

}  // namespace city::luamods::pb
