#pragma once

#include <lua.hpp>

namespace city::luamods::pbc {

class MessageType;
class Schema;

// Interned Lua strings of each type's field names, so decoding pushes a
// name by array index instead of hashing it again. One table per
// lua_State, kept in the registry and keyed by MessageType::id().
namespace fieldNameCache {

// Pushes the cache of all types (created on first use).
void pushAll(lua_State* L);
// Pushes the name table of one type; `all` is the index of pushAll's table.
void pushNames(lua_State* L, int all, const MessageType& type);
// Drops the entries of an environment's types before it is freed.
void forget(lua_State* L, const Schema& env);

}  // namespace fieldNameCache

}  // namespace city::luamods::pbc
