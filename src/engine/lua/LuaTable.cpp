/*
 * Reads, walks and calls into a script table through its registry reference. Each operation pushes
 * the table, works above it and restores the stack before returning, except the push helpers,
 * which leave their result for the caller. String keys go through the metatable, while integer
 * keys and the length are raw.
 */
#include "engine/lua/LuaTable.h"

#include "engine/lua/StackCheck.h"

namespace engine::lua {

// Leaves the table on the stack; the caller must pop it.
lua_State* LuaTable::pushSelf() const {
    if (!valid()) throw Error("attempt to use a released script table");
    lua_State* L = state();
    push(L);
    return L;
}

detail::CallFrame LuaTable::pushField(const std::string& key) const {
    if (!valid()) throw Error("attempt to use a released script table");
    detail::CallFrame frame = detail::beginCall(state());
    push(frame.L);
    detail::pushField(frame, lua_gettop(frame.L), key);
    return frame;
}

Value LuaTable::get(const std::string& key) const {
    StackCheck check(state());
    detail::CallFrame frame = pushField(key);
    Value v = Value::fromStack(frame.L, -1);
    // Drops the table and the field together by returning to the frame's base.
    lua_settop(frame.L, frame.base);
    return v;
}

Value LuaTable::get(int index) const {
    StackCheck check(state());
    lua_State* L = pushSelf();
    lua_rawgeti(L, -1, index);
    Value v = Value::fromStack(L, -1);
    lua_pop(L, 2);
    return v;
}

int LuaTable::length() const {
    StackCheck check(state());
    lua_State* L = pushSelf();
    int n = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return n;
}

// Pairs are copied first, so the visitor sees the table as it was at the start, even if it changes
// entries not yet visited.
void LuaTable::forEach(
    const std::function<void(const Value& key, const Value& value)>& visit) const {
    lua_State* L = pushSelf();
    int table = lua_gettop(L);
    std::vector<std::pair<Value, Value>> pairs;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        pairs.emplace_back(Value::fromStack(L, -2), Value::fromStack(L, -1));
        // Only the value goes; lua_next needs the key to find the next pair.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Visited after the walk so the visitor may change the table.
    for (const auto& [key, value] : pairs)
        visit(key, value);
}

detail::CallFrame LuaTable::pushFunction(const std::string& name, bool withSelf) const {
    if (!valid()) throw Error("attempt to use a released script table");
    detail::CallFrame frame = detail::beginCall(state());
    lua_State* L = pushSelf();
    bool callable = detail::pushField(frame, lua_gettop(L), name) == LUA_TFUNCTION;
    // luaL_getmetafield pushes nothing when the field is absent, so only a hit needs the pop
    // below.
    if (!callable && luaL_getmetafield(L, -1, "__call")) {
        lua_pop(L, 1);  // a callable table: the probe is not needed
        callable = true;
    }
    if (!callable) {
        lua_settop(L, frame.base);
        throw Error("attempt to call field '" + name + "' (not a function)");
    }
    if (withSelf) {
        // From t, f the stack becomes f, t. callMethod() passes 1 to finish() to count this t as
        // an argument already in place.
        lua_insert(L, -2);  // function below the table: f, t
    } else {
        lua_remove(L, -2);
    }
    return frame;
}

}  // namespace engine::lua
