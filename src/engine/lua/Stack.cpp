/*
 * Holds the conversions that need the complete LuaFunction, LuaTable and Value types, and the
 * checks shared by the templates in the header. Every get tests the slot's type first and reports
 * a mismatch by throwing ArgumentError with the slot index.
 */
#include "engine/lua/Stack.h"

#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaTable.h"
#include "engine/lua/Value.h"

#include <fmt/format.h>

namespace engine::lua {
namespace detail {

void typeError(lua_State* L, int index, const char* expected) {
    // A slot beyond the arguments is reported as "no value", which tells a missing argument from
    // an explicit nil.
    const char* got = lua_type(L, index) == LUA_TNONE ? "no value" : luaL_typename(L, index);
    throw ArgumentError(index, fmt::format("{} expected, got {}", expected, got));
}

double checkIntegral(lua_State* L, int index, double lo, double hi, const char* expected) {
    double d = checkNumber(L, index);
    // NaN fails here too, since it equals nothing; infinity passes and is caught by the range
    // test.
    if (d != std::floor(d)) {
        throw ArgumentError(index, fmt::format("{} expected, got {}", expected, d));
    }
    if (d < lo || d > hi) {
        throw ArgumentError(index, fmt::format("number {} is out of range", d));
    }
    return d;
}

}  // namespace detail

RoundedInt Stack<RoundedInt>::get(lua_State* L, int i) {
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    double d = std::nearbyint(detail::checkNumber(L, i));
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and fits, while
    // 2147483647.5 becomes 2147483648 and is refused.
    if (d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max()) {
        throw ArgumentError(i, fmt::format("number {} is out of range", d));
    }
    return RoundedInt{static_cast<std::int32_t>(d)};
}

std::string Stack<std::string>::get(lua_State* L, int i) {
    std::string_view view = Stack<std::string_view>::get(L, i);
    return std::string(view);
}

std::string_view Stack<std::string_view>::get(lua_State* L, int i) {
    int type = lua_type(L, i);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) detail::typeError(L, i, "string");
    if (type == LUA_TNUMBER) {
        // Convert a copy and put it in the argument slot: the caller's value
        // is untouched and the view stays valid for the whole call.
        lua_pushvalue(L, i);
        lua_tostring(L, -1);
        lua_replace(L, i);
    }
    size_t size = 0;
    const char* data = lua_tolstring(L, i, &size);
    return {data, size};
}

Bytes Stack<Bytes>::get(lua_State* L, int i) {
    // Unlike text, a number is not converted here: payload bytes must come from a real string.
    if (lua_type(L, i) != LUA_TSTRING) detail::typeError(L, i, "string");
    size_t size = 0;
    const char* data = lua_tolstring(L, i, &size);
    auto* begin = reinterpret_cast<const std::uint8_t*>(data);
    // Copied by length, so embedded zeros survive and the result does not depend on the Lua string
    // staying alive.
    return Bytes(begin, begin + size);
}

void Stack<LuaFunction>::push(lua_State* L, const LuaFunction& v) {
    v.push(L);
}

LuaFunction Stack<LuaFunction>::get(lua_State* L, int i) {
    // Missing and nil both give an empty function, so an optional callback needs no std::optional.
    if (lua_isnoneornil(L, i)) return {};
    if (!is(L, i)) detail::typeError(L, i, "function");
    return LuaFunction(L, i);
}

void Stack<LuaTable>::push(lua_State* L, const LuaTable& v) {
    v.push(L);
}

LuaTable Stack<LuaTable>::get(lua_State* L, int i) {
    // Nil gives an empty table reference here, just as for functions.
    if (lua_isnoneornil(L, i)) return {};
    if (!is(L, i)) detail::typeError(L, i, "table");
    return LuaTable(L, i);
}

void Stack<Value>::push(lua_State* L, const Value& v) {
    v.push(L);
}

Value Stack<Value>::get(lua_State* L, int i) {
    return Value::fromStack(L, i);
}

}  // namespace engine::lua
