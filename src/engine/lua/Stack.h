/*
 * Maps native types to Lua values through specialisations of Stack, chosen at compile time from
 * the C++ type. Containers convert by calling the Stack of their element type, so nested types
 * such as a map of lists work without further code. A get throws on a bad value after taking its
 * own temporaries off the stack, and containers prefix the message with the place of the failing
 * element. Some types can only be pushed, because they offer no get.
 */
#pragma once

#include "engine/lua/ArgumentError.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine::lua {

// Declarations are enough here: the specialisations below only name these types in signatures, and
// the bodies are in the source file.
class LuaFunction;
class LuaTable;
class Value;

// Conversions between Lua values and one native type: push(L, v) puts v on
// the stack, get(L, i) converts stack slot i or throws ArgumentError, is(L, i)
// tells whether get would accept it (used to choose overloads).
template <class T, class = void>
struct Stack;

// True for types that can be read from a slot; push-only ones such as const char* and tuples do
// not satisfy it.
template <class T>
concept Convertible = requires(lua_State* L) {
    Stack<T>::get(L, 1);
};

namespace detail {
// "number expected, got string"
[[noreturn]] void typeError(lua_State* L, int index, const char* expected);
// Tests the actual type because lua_isnumber would also accept a string such as "5".
inline double checkNumber(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) typeError(L, index, "number");
    return lua_tonumber(L, index);
}
// An integral number in [lo, hi]; fractions are rejected.
double checkIntegral(lua_State* L, int index, double lo, double hi, const char* expected);
// Turns a top-relative index into a fixed one, needed before pushing: with 3 values on the stack,
// -1 becomes 3. Pseudo-indices, at or below LUA_REGISTRYINDEX, are returned unchanged.
inline int absIndex(lua_State* L, int i) {
    return i < 0 && i > LUA_REGISTRYINDEX ? lua_gettop(L) + 1 + i : i;
}
}  // namespace detail

// Only real booleans are accepted; Lua's rule that every value but nil and false is true does not
// apply.
template <>
struct Stack<bool> {
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool get(lua_State* L, int i) {
        if (!is(L, i)) detail::typeError(L, i, "boolean");
        return lua_toboolean(L, i) != 0;
    }
};

// Integers: a Lua number must be integral and in range. 64-bit values are
// exact only up to 2^53 (Lua numbers are doubles); beyond that the nearest
// double is what crosses.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool is(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        double d = lua_tonumber(L, i);
        // The same conditions as checkIntegral, but answered without throwing, so overloads can be
        // tried in turn.
        return d == std::floor(d) && d >= lo() && d <= hi();
    }
    static T get(lua_State* L, int i) {
        return static_cast<T>(detail::checkIntegral(L, i, lo(), hi(), "integer"));
    }
    // The limits follow T: for std::uint8_t they are 0 and 255, so 255 passes while 256, -1 and
    // 2.5 are refused.
    static double lo() { return static_cast<double>(std::numeric_limits<T>::min()); }
    static double hi() { return static_cast<double>(std::numeric_limits<T>::max()); }
};

// Any number is accepted, integral ones included, so for a value like 2 both this and an integer
// overload report a match.
template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T get(lua_State* L, int i) { return static_cast<T>(detail::checkNumber(L, i)); }
};

// Enums cross as their underlying integer. The range of that integer is checked, but not whether
// the value is one of the enumerators.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void push(lua_State* L, T v) { Stack<U>::push(L, static_cast<U>(v)); }
    static bool is(lua_State* L, int i) { return Stack<U>::is(L, i); }
    static T get(lua_State* L, int i) { return static_cast<T>(Stack<U>::get(L, i)); }
};

// An int32 taken from any number, rounded half to even (2.5 -> 2, 3.5 -> 4).
struct RoundedInt {
    std::int32_t value = 0;
    operator std::int32_t() const { return value; }
};

template <>
struct Stack<RoundedInt> {
    static void push(lua_State* L, RoundedInt v) { lua_pushnumber(L, v.value); }
    // Fractions match too, unlike for plain integers, since get rounds them.
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static RoundedInt get(lua_State* L, int i);
};

// Text (UTF-8 by convention; bytes are passed through unchanged).
template <>
struct Stack<std::string> {
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    // Narrower than get, which also converts numbers: with overloads, a number does not select the
    // text version.
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string get(lua_State* L, int i);
};

// Valid while the value stays on the stack (for the length of a bound call).
template <>
struct Stack<std::string_view> {
    static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string_view get(lua_State* L, int i);
};

// Push only. A null pointer becomes nil, and the text ends at the first zero byte.
template <>
struct Stack<const char*> {
    static void push(lua_State* L, const char* v) {
        if (v) {
            lua_pushstring(L, v);
        } else {
            lua_pushnil(L);
        }
    }
};

// Needed for string literals: the generic push deduces char[N] for them, not const char*.
template <std::size_t N>
struct Stack<char[N]> {
    static void push(lua_State* L, const char (&v)[N]) { lua_pushstring(L, v); }
};

// Byte strings (payloads): any bytes, embedded zeros kept.
using Bytes = std::vector<std::uint8_t>;

// Chosen for byte vectors in place of the list conversion, which excludes std::uint8_t, so they
// cross as one string and not as a table of numbers.
template <>
struct Stack<Bytes> {
    static void push(lua_State* L, const Bytes& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static Bytes get(lua_State* L, int i);
};

// An empty optional and nil stand for each other, and a missing trailing argument reads as empty
// as well.
template <class T>
struct Stack<std::optional<T>> {
    static void push(lua_State* L, const std::optional<T>& v) {
        if (v) {
            Stack<T>::push(L, *v);
        } else {
            lua_pushnil(L);
        }
    }
    static bool is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::is(L, i); }
    static std::optional<T> get(lua_State* L, int i) {
        // Only absence gives nullopt; a value of the wrong type still throws from the inner get.
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Stack<T>::get(L, i);
    }
};

namespace detail {
// Re-labels an element's conversion error with the element's place.
template <class F>
auto element(int index, const std::string& where, F&& convert) {
    // Keeps the index of the whole argument and adds the place in front, so nested containers
    // build a path with the outermost place first. Other exceptions pass through unchanged.
    try {
        return convert();
    } catch (const ArgumentError& e) {
        throw ArgumentError(index, where + ": " + e.what());
    }
}
}  // namespace detail

// Lists: a table read from [1] up to its length.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static void push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t k = 0; k < v.size(); ++k) {
            Stack<T>::push(L, v[k]);
            // Lua lists start at 1, so v[0] goes to [1]; the raw set also pops the value just
            // pushed.
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
    // Looks at the table only, not at its elements, so overloads taking different list types
    // cannot be told apart here.
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static std::vector<T> get(lua_State* L, int i) {
        if (!is(L, i)) detail::typeError(L, i, "table");
        // Each element is pushed on top, which would make a relative index such as -1 point at the
        // element instead of the list.
        int abs = detail::absIndex(L, i);
        // The length operator sets the extent; in a list with nil holes Lua may stop at any border
        // before a nil.
        int n = static_cast<int>(lua_objlen(L, abs));
        std::vector<T> out;
        out.reserve(n);
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, abs, k);
            try {
                out.push_back(detail::element(abs, "element " + std::to_string(k),
                                              [&] { return Stack<T>::get(L, -1); }));
            } catch (...) {
                // Removes the element before passing the error on, so a failed get leaves the
                // stack as high as it found it.
                lua_pop(L, 1);
                throw;
            }
            lua_pop(L, 1);
        }
        return out;
    }
};

// String maps: every key must be a string.
template <class Map>
struct StringMapStack {
    using T = typename Map::mapped_type;
    static void push(lua_State* L, const Map& v) {
        lua_createtable(L, 0, static_cast<int>(v.size()));
        for (const auto& [key, value] : v) {
            lua_pushlstring(L, key.data(), key.size());
            Stack<T>::push(L, value);
            // Takes key and value off the stack and leaves the table on top; the raw set bypasses
            // metamethods.
            lua_rawset(L, -3);
        }
    }
    // As with lists, keys and values are left for get to check.
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static Map get(lua_State* L, int i) {
        if (!is(L, i)) detail::typeError(L, i, "table");
        int abs = detail::absIndex(L, i);
        Map out;
        // A nil key asks lua_next for the first pair; each further step needs the previous key on
        // top.
        lua_pushnil(L);
        while (lua_next(L, abs)) {
            // Has to come before lua_tostring, which would turn a number key into a string in
            // place and confuse lua_next.
            if (lua_type(L, -2) != LUA_TSTRING) {
                lua_pop(L, 2);
                throw ArgumentError(abs, "string keys expected, got a " +
                                             std::string(luaL_typename(L, -2)) + " key");
            }
            std::string key = lua_tostring(L, -2);
            try {
                out.emplace(key, detail::element(abs, "field '" + key + "'",
                                                 [&] { return Stack<T>::get(L, -1); }));
            } catch (...) {
                // Both the value and the key are on the stack at this point, and the traversal
                // will not go on.
                lua_pop(L, 2);
                throw;
            }
            // Pops the value only; the key stays for the next lua_next, which removes it at the
            // end of the table.
            lua_pop(L, 1);
        }
        return out;
    }
};

// Both map types share one implementation and differ only in the container that get fills.
template <class T>
struct Stack<std::map<std::string, T>> : StringMapStack<std::map<std::string, T>> {};
template <class T>
struct Stack<std::unordered_map<std::string, T>>
    : StringMapStack<std::unordered_map<std::string, T>> {};

template <>
struct Stack<LuaFunction> {
    static void push(lua_State* L, const LuaFunction& v);
    // False for nil, although get turns nil into an empty function.
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
    static LuaFunction get(lua_State* L, int i);
};

template <>
struct Stack<LuaTable> {
    static void push(lua_State* L, const LuaTable& v);
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static LuaTable get(lua_State* L, int i);
};

template <>
struct Stack<Value> {
    static void push(lua_State* L, const Value& v);
    // Every value matches, so an overload taking a Value hides those tried after it.
    static bool is(lua_State*, int) { return true; }
    static Value get(lua_State* L, int i);
};

// Several results from one native call.
template <class... T>
struct Stack<std::tuple<T...>> {
    // The fold over the comma operator pushes left to right, so the first tuple item becomes the
    // first Lua result.
    static void push(lua_State* L, const std::tuple<T...>& v) {
        std::apply(
            [L](const auto&... item) { (Stack<std::decay_t<decltype(item)>>::push(L, item), ...); },
            v);
    }
    // The number of values push leaves on the stack, known at compile time; an empty tuple gives
    // 0.
    static constexpr int count = sizeof...(T);
};

// Picks the conversion from the deduced argument type, so callers need not spell out Stack<T>.
template <class T>
void push(lua_State* L, const T& v) {
    Stack<T>::push(L, v);
}

}  // namespace engine::lua
