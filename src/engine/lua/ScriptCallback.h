#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/lua/LuaFunction.h"

namespace engine::lua {

// How often a native callback made from a script function runs it.
enum class Calls {
    // The first call releases the function: requests and loads answer once,
    // and a script function held past its answer would never be collected.
    Once,
    // Held until the last copy of the callback goes (timers, notifications).
    Every,
};

// A script function as a native callback, the one way native code holds a
// script callback. No function (or a released one) gives an empty callback,
// so callers test it as they test any std::function. Copies share the one
// reference: std::function has to be copyable and LuaFunction is not.
template <class... Args>
std::function<void(Args...)> callback(LuaFunction func, Calls calls = Calls::Once) {
    if (!func.valid()) return {};
    auto held = std::make_shared<LuaFunction>(std::move(func));
    if (calls == Calls::Every) return [held](Args... args) { held->call(args...); };
    return [held](Args... args) {
        if (!held->valid()) return;
        // Taken out first: released after the call even when the script raises.
        const LuaFunction once = std::move(*held);
        once.call(args...);
    };
}

template <class... Args>
std::function<void(Args...)> callback(std::optional<LuaFunction> func, Calls calls = Calls::Once) {
    if (!func) return {};
    return callback<Args...>(std::move(*func), calls);
}

}  // namespace engine::lua
