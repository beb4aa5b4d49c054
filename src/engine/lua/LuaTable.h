#pragma once

#include "engine/lua/Call.h"
#include "engine/lua/Error.h"
#include "engine/lua/Reference.h"
#include "engine/lua/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::lua {

// A script table held by native code. Move-only; released with its owner.
// Every access to a released table throws Error.
class LuaTable : public Reference {
public:
    LuaTable() = default;
    LuaTable(lua_State* L, int index) : Reference(L, index) {}
    explicit LuaTable(Reference&& ref) : Reference(std::move(ref)) {}

    Value get(const std::string& key) const;
    Value get(int index) const;
    template <class T>
    T get(const std::string& key) const {
        lua_State* L = pushField(key);
        return detail::element(-1, "field '" + key + "'", [&] { return popAs<T>(L); });
    }
    template <class T>
    void set(const std::string& key, const T& value) const {
        lua_State* L = pushSelf();
        lua_pushlstring(L, key.data(), key.size());
        Stack<T>::push(L, value);
        lua_settable(L, -3);
        lua_pop(L, 1);
    }
    // Raw length (#t).
    int length() const;
    // Visits each key/value pair in the interpreter's order.
    void forEach(const std::function<void(const Value& key, const Value& value)>& visit) const;

    // t[name](args...)
    template <class... Args>
    std::vector<Value> call(const std::string& name, const Args&... args) const {
        return detail::finish(pushFunction(name, false), 0, args...);
    }
    // t[name](t, args...), the method call of a script object.
    template <class... Args>
    std::vector<Value> callMethod(const std::string& name, const Args&... args) const {
        return detail::finish(pushFunction(name, true), 1, args...);
    }
    LuaTable copy() const { return LuaTable(Reference::copy()); }

private:
    lua_State* pushSelf() const;
    lua_State* pushField(const std::string& key) const;
    // Pushes t[name] (and t after it when `withSelf`), throwing when it is not a function.
    detail::CallFrame pushFunction(const std::string& name, bool withSelf) const;
    template <class T>
    static T popAs(lua_State* L) {
        try {
            T v = Stack<T>::get(L, -1);
            lua_pop(L, 1);
            return v;
        } catch (...) {
            lua_pop(L, 1);
            throw;
        }
    }
};

}  // namespace engine::lua
