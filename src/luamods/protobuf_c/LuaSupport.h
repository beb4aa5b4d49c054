#pragma once

#include <lua.hpp>

#include <string_view>

#include "luamods/protobuf_c/Handle.h"

namespace city::luamods::pbc {

class Schema;
class MessageType;
struct Field;

// Raises "userdata N is nil" for a missing handle, and a kind error for a
// handle of another sort.
Handle* checkHandle(lua_State* L, int idx, HandleKind kind);

template <typename T>
T* check(lua_State* L, int idx, HandleKind kind) {
    return static_cast<T*>(checkHandle(L, idx, kind));
}

inline void pushHandle(lua_State* L, Handle* handle) {
    lua_pushlightuserdata(L, handle);
}

// A byte argument given either as a string at idx or as a pointer at idx
// followed by a length.
std::string_view checkData(lua_State* L, int idx);

inline std::string_view checkText(lua_State* L, int idx) {
    size_t n;
    const char* s = luaL_checklstring(L, idx, &n);
    return {s, n};
}

// The field named by the string at idx, or nullptr.
const Field* findField(lua_State* L, const MessageType& type, int idx);

const luaL_Reg* envFunctions();
const luaL_Reg* readFunctions();
const luaL_Reg* writeFunctions();
const luaL_Reg* patternFunctions();
const luaL_Reg* decodeFunctions();

}  // namespace city::luamods::pbc
