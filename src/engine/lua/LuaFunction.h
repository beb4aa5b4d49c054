#pragma once

#include "engine/lua/Call.h"
#include "engine/lua/Error.h"
#include "engine/lua/Reference.h"
#include "engine/lua/Value.h"

#include <vector>

namespace engine::lua {

// A script function held by native code. Move-only; the reference is released
// with its owner. Calling a released function throws Error.
class LuaFunction : public Reference {
public:
    LuaFunction() = default;
    LuaFunction(lua_State* L, int index) : Reference(L, index) {}
    explicit LuaFunction(Reference&& ref) : Reference(std::move(ref)) {}

    // Calls with any number of arguments; every result comes back.
    template <class... Args>
    std::vector<Value> call(const Args&... args) const {
        return detail::finish(pushSelf(), 0, args...);
    }
    // Calls and converts the first result.
    template <class R, class... Args>
    R callAs(const Args&... args) const {
        return detail::finishAs<R>(pushSelf(), 0, args...);
    }
    LuaFunction copy() const { return LuaFunction(Reference::copy()); }

private:
    // Begins a call of this function on the main state, or throws when released.
    detail::CallFrame pushSelf() const;
};

}  // namespace engine::lua
