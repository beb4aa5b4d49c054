#pragma once

#include "engine/lua/Callable.h"
#include "engine/lua/Stack.h"

#include <string_view>
#include <vector>

namespace engine::lua {
class Value;
}

// The protected-call path every native-to-script call goes through.
namespace engine::lua::detail {

// Calls the function below the top `nargs` values with the traceback handler;
// leaves `nresults` values (or all with LUA_MULTRET) or throws Error with the
// stack as it was before the function was pushed.
void protectedCall(lua_State* L, int nargs, int nresults);
// Pops every value above `base` into native values, first to last.
std::vector<Value> popResults(lua_State* L, int base);
// Pushes the value at a dotted path ("a.b.c") of the globals; nil if any part is missing.
void pushPath(lua_State* L, std::string_view path);
// Installs the traceback handler used by protectedCall.
void installErrorHandler(lua_State* L);
// The traceback recorded by the handler for the last failed call.
std::string lastTraceback(lua_State* L);
// The message of an error value (strings as is, others described).
std::string errorMessage(lua_State* L, int index);

template <class... Args>
void pushAll(lua_State* L, const Args&... args) {
    (pushArg<std::decay_t<Args>>(L, args), ...);
}

// Calls the function pushed below `preset` already pushed arguments, adding
// args, and converts its first result.
template <class R, class... Args>
R callPushedAs(lua_State* L, int preset, const Args&... args) {
    int base = lua_gettop(L) - 1 - preset;
    pushAll(L, args...);
    protectedCall(L, preset + static_cast<int>(sizeof...(Args)), 1);
    try {
        R result = Stack<R>::get(L, -1);
        lua_settop(L, base);
        return result;
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
}

// The same, returning every result.
template <class... Args>
std::vector<Value> callPushed(lua_State* L, int preset, const Args&... args) {
    int base = lua_gettop(L) - 1 - preset;
    pushAll(L, args...);
    protectedCall(L, preset + static_cast<int>(sizeof...(Args)), LUA_MULTRET);
    return popResults(L, base);
}

}  // namespace engine::lua::detail
