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
        detail::CallFrame frame = pushField(key);
        try {
            T v = detail::element(-1, "field '" + key + "'",
                                  [&] { return Stack<T>::get(frame.L, -1); });
            lua_settop(frame.L, frame.base);
            return v;
        } catch (...) {
            lua_settop(frame.L, frame.base);
            throw;
        }
    }
    // Assigns through the table's metatable when it has one (protected).
    template <class T>
    void set(const std::string& key, const T& value) const {
        if (!valid()) throw Error("attempt to use a released script table");
        detail::CallFrame frame = detail::beginCall(state());
        push(frame.L);
        int self = lua_gettop(frame.L);
        Stack<T>::push(frame.L, value);
        detail::assignField(frame, self, key);
        lua_settop(frame.L, frame.base);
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
    // Begins a frame with t[key] on top (read through the metatable, protected).
    detail::CallFrame pushField(const std::string& key) const;
    // Pushes t[name] (and t after it when `withSelf`), throwing when it is not a function.
    detail::CallFrame pushFunction(const std::string& name, bool withSelf) const;
};

}  // namespace engine::lua
