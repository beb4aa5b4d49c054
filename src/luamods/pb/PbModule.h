#pragma once
#include <lua.hpp>

// Opens the "pb" module: returns its table and sets no global. Every
// interpreter has one type database, shared by all opens in it.
extern "C" int luaopen_pb(lua_State* L);
