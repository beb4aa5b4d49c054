#include "engine/lua/LuaTable.h"

namespace engine::lua {

lua_State* LuaTable::pushSelf() const {
    if (!valid()) throw Error("attempt to use a released script table");
    lua_State* L = state();
    push(L);
    return L;
}

lua_State* LuaTable::pushField(const std::string& key) const {
    lua_State* L = pushSelf();
    lua_getfield(L, -1, key.c_str());
    lua_remove(L, -2);
    return L;
}

Value LuaTable::get(const std::string& key) const {
    lua_State* L = pushField(key);
    Value v = Value::fromStack(L, -1);
    lua_pop(L, 1);
    return v;
}

Value LuaTable::get(int index) const {
    lua_State* L = pushSelf();
    lua_rawgeti(L, -1, index);
    Value v = Value::fromStack(L, -1);
    lua_pop(L, 2);
    return v;
}

int LuaTable::length() const {
    lua_State* L = pushSelf();
    int n = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return n;
}

void LuaTable::forEach(
    const std::function<void(const Value& key, const Value& value)>& visit) const {
    lua_State* L = pushSelf();
    int table = lua_gettop(L);
    std::vector<std::pair<Value, Value>> pairs;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        pairs.emplace_back(Value::fromStack(L, -2), Value::fromStack(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Visited after the walk so the visitor may change the table.
    for (const auto& [key, value] : pairs)
        visit(key, value);
}

lua_State* LuaTable::pushFunction(const std::string& name, bool withSelf) const {
    lua_State* L = pushSelf();
    lua_getfield(L, -1, name.c_str());
    if (!lua_isfunction(L, -1) && !luaL_getmetafield(L, -1, "__call")) {
        lua_pop(L, 2);
        throw Error("attempt to call field '" + name + "' (not a function)");
    } else if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);  // callable table: the __call probe is not needed
    }
    if (withSelf) {
        lua_insert(L, -2);  // function below the table: f, t
    } else {
        lua_remove(L, -2);
    }
    return L;
}

}  // namespace engine::lua
