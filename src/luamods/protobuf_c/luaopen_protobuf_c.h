#pragma once

#include <lua.hpp>

// Opens "protobuf.c": registers the module and, as Lua 5.1 does for dotted
// names, the global table `protobuf` with the library as its field `c`.
extern "C" int luaopen_protobuf_c(lua_State* L);
