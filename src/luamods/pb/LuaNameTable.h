#pragma once
#include <string>
#include <unordered_map>

#include <lua.hpp>

#include "luamods/pb/NameInterner.h"

namespace city::luamods::pb {

// Keeps one Lua string per schema name in a registry table, so decoding pushes
// a name with one array read and encoding matches keys by string identity
// (the interpreter interns every string).
class LuaNameTable : public NameInterner {
public:
    explicit LuaNameTable(lua_State* L);
    void release(lua_State* L);

    void use(lua_State* L) { L_ = L; }
    InternedName intern(const std::string& name) override;
    void push(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, ref_); }

private:
    lua_State* L_;
    int ref_;
    std::unordered_map<std::string, InternedName> names_;
};

}  // namespace city::luamods::pb
