#pragma once

struct lua_State;

namespace engine::lua::metamethods {

// The C functions behind a bound class's tables; ClassRegistry installs them
// with the upvalues each names.
int instanceIndex(lua_State* L);
int instanceNewIndex(lua_State* L);
int collectBox(lua_State* L);
int boxToString(lua_State* L);
int staticIndex(lua_State* L);
int staticNewIndex(lua_State* L);
int constructCall(lua_State* L);
int isNull(lua_State* L);

}  // namespace engine::lua::metamethods
