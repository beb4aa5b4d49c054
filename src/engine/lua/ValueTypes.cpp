/*
 * Converts between groups of floats and Lua tables with named number fields, for the Stack
 * specializations of glm types.
 */
#include "engine/lua/ValueTypes.h"

#include <fmt/format.h>

namespace engine::lua::detail {

void pushValueTable(lua_State* L, const char* typeName, std::initializer_list<const char*> keys,
                    std::initializer_list<float> values) {
    lua_createtable(L, 0, static_cast<int>(keys.size()));
    auto value = values.begin();
    for (const char* key : keys) {
        // Keys and values advance together, so values needs at least as many entries as keys.
        lua_pushnumber(L, *value++);
        lua_setfield(L, -2, key);
    }
    lua_getglobal(L, typeName);
    if (lua_istable(L, -1)) {
        lua_setmetatable(L, -2);
    } else {
        // Without the global table the result stays a plain table with its fields but no script
        // arithmetic.
        lua_pop(L, 1);
    }
}

bool hasNumberField(lua_State* L, int index, const char* key) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    lua_getfield(L, index, key);
    bool number = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    return number;
}

void readValueTable(lua_State* L, int index, const char* typeName,
                    std::initializer_list<const char*> keys, float* out) {
    if (lua_type(L, index) != LUA_TTABLE) typeError(L, index, typeName);
    // An absolute index gives the ArgumentError below a real position: -1 with three values on the
    // stack becomes 3.
    index = absIndex(L, index);
    for (const char* key : keys) {
        lua_getfield(L, index, key);
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            throw ArgumentError(
                index, fmt::format("{} expected, field '{}' is not a number", typeName, key));
        }
        *out++ = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

}  // namespace engine::lua::detail
