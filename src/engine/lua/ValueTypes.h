#pragma once

#include "engine/lua/Callable.h"
#include "engine/lua/Stack.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <initializer_list>

namespace engine::lua {

namespace detail {
// Pushes a table with the given number fields and the metatable of the base
// script's global `typeName` (Vector3, Color, ...), when that is loaded.
void pushValueTable(lua_State* L, const char* typeName, std::initializer_list<const char*> keys,
                    std::initializer_list<float> values);
// Reads number fields of a table; throws ArgumentError naming `typeName`.
void readValueTable(lua_State* L, int index, const char* typeName,
                    std::initializer_list<const char*> keys, float* out);
bool hasNumberField(lua_State* L, int index, const char* key);
}  // namespace detail

// 2- and 3-vectors, colours and quaternions are Lua tables with the base
// scripts' metatables, so script arithmetic works on what native code returns.
template <>
struct Stack<glm::vec2> {
    static void push(lua_State* L, const glm::vec2& v) {
        detail::pushValueTable(L, "Vector2", {"x", "y"}, {v.x, v.y});
    }
    static bool is(lua_State* L, int i) { return detail::hasNumberField(L, i, "x"); }
    static glm::vec2 get(lua_State* L, int i) {
        glm::vec2 v;
        detail::readValueTable(L, i, "Vector2", {"x", "y"}, &v.x);
        return v;
    }
};

template <>
struct Stack<glm::vec3> {
    static void push(lua_State* L, const glm::vec3& v) {
        detail::pushValueTable(L, "Vector3", {"x", "y", "z"}, {v.x, v.y, v.z});
    }
    static bool is(lua_State* L, int i) { return detail::hasNumberField(L, i, "x"); }
    static glm::vec3 get(lua_State* L, int i) {
        glm::vec3 v;
        detail::readValueTable(L, i, "Vector3", {"x", "y", "z"}, &v.x);
        return v;
    }
};

// glm::vec4 is the engine's colour.
template <>
struct Stack<glm::vec4> {
    static void push(lua_State* L, const glm::vec4& v) {
        detail::pushValueTable(L, "Color", {"r", "g", "b", "a"}, {v.x, v.y, v.z, v.w});
    }
    static bool is(lua_State* L, int i) { return detail::hasNumberField(L, i, "r"); }
    static glm::vec4 get(lua_State* L, int i) {
        glm::vec4 v;
        detail::readValueTable(L, i, "Color", {"r", "g", "b", "a"}, &v.x);
        return v;
    }
};

template <>
struct Stack<glm::quat> {
    static void push(lua_State* L, const glm::quat& q) {
        detail::pushValueTable(L, "Quaternion", {"x", "y", "z", "w"}, {q.x, q.y, q.z, q.w});
    }
    static bool is(lua_State* L, int i) { return detail::hasNumberField(L, i, "w"); }
    static glm::quat get(lua_State* L, int i) {
        float xyzw[4];
        detail::readValueTable(L, i, "Quaternion", {"x", "y", "z", "w"}, xyzw);
        return glm::quat(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
    }
};

namespace detail {
template <>
struct TypeName<glm::vec2> {
    static std::string get(const ClassRegistry&) { return "Vector2"; }
};
template <>
struct TypeName<glm::vec3> {
    static std::string get(const ClassRegistry&) { return "Vector3"; }
};
template <>
struct TypeName<glm::vec4> {
    static std::string get(const ClassRegistry&) { return "Color"; }
};
template <>
struct TypeName<glm::quat> {
    static std::string get(const ClassRegistry&) { return "Quaternion"; }
};
}  // namespace detail

}  // namespace engine::lua
