#pragma once

#include "engine/lua/Callable.h"
#include "engine/lua/Error.h"
#include "engine/lua/Reference.h"

#include <cstdint>
#include <string>
#include <variant>

namespace engine::lua {

class LuaFunction;
class LuaTable;

// One Lua value on the native side: a call's results, a table's fields.
// Tables, functions and userdata are held by registry references.
class Value {
public:
    enum class Kind { Nil, Boolean, Number, String, Table, Function, Userdata, Other };

    Value() = default;
    Value(bool v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(int v) : data_(static_cast<double>(v)) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(LuaTable&& v);
    Value(LuaFunction&& v);

    static Value fromStack(lua_State* L, int index);
    // A native value, a bound object among them, as a value of state L.
    template <class T>
    static Value of(lua_State* L, const T& native);
    void push(lua_State* L) const;

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    // Lua truthiness: everything but nil and false.
    bool truthy() const;

    // Typed reads; each throws Error when the value is of another kind.
    bool asBool() const;
    double asNumber() const;
    std::int64_t asInteger() const;
    const std::string& asString() const;
    // New references to the same table or function.
    LuaTable asTable() const;
    LuaFunction asFunction() const;

    // The bound object this value holds, or null (nil, destroyed, other kinds).
    // Throws Error when it holds an object of an unrelated class.
    template <class T>
    T* object() const;

    const char* typeName() const;
    // The state of a referenced value (table, function, userdata), else null.
    lua_State* state() const;
    // A second handle on the same value (references are duplicated).
    Value copy() const;

private:
    struct Referenced {
        Reference ref;
        Kind kind;
    };
    std::variant<std::monostate, bool, double, std::string, Referenced> data_;
};

template <class T>
Value Value::of(lua_State* L, const T& native) {
    detail::pushArg(L, native);
    Value value = fromStack(L, -1);
    lua_pop(L, 1);
    return value;
}

template <class T>
T* Value::object() const {
    if (kind() != Kind::Userdata) return nullptr;
    lua_State* L = state();
    if (!L) return nullptr;
    push(L);
    try {
        T* p = detail::toObject<T>(L, -1);
        lua_pop(L, 1);
        return p;
    } catch (const ArgumentError& e) {
        lua_pop(L, 1);
        throw Error(e.what());
    }
}

}  // namespace engine::lua
