#pragma once

#include <lua.hpp>

// Opens "sproto.core": returns a new table of the codec functions and sets no global.
extern "C" int luaopen_sproto_core(lua_State* L);
