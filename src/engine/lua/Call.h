#pragma once

#include "engine/lua/Callable.h"
#include "engine/lua/Stack.h"
#include "engine/lua/Value.h"

#include <string_view>
#include <vector>

// The protected-call path every native-to-script call goes through.
namespace engine::lua::detail {

// A protected call in the making: the stack top before it began and where
// the traceback handler is. The handler lives at the bottom of the main
// stack, so calls from the top level need not push it.
struct CallFrame {
    lua_State* L;
    int base;
    int handler;
    // The function's slot when values sit between it and the handler (the
    // tables of a dotted path); 0 when it is right above.
    int callee = 0;
};

// Starts a call on L; the caller then pushes the function (and any preset
// arguments) and finishes with finish/finishAs.
CallFrame beginCall(lua_State* L);
// Runs the call with the handler; on a script error restores the stack to the
// frame's base and throws Error.
void protectedCall(const CallFrame& frame, int nargs, int nresults);
// Pops every value above `base` into native values, first to last.
std::vector<Value> popResults(lua_State* L, int base);
// Pushes the value at a dotted path ("a.b.c") of the globals above the frame
// (the tables on the way stay below it, frame.callee is its slot) and returns
// its type: nil when a part is missing or not a table. Fields are read raw; a
// miss on a table with a metatable asks its __index in a protected call, so a
// failing lookup throws Error instead of escaping unprotected.
int pushPath(CallFrame& frame, std::string_view path);
// The same for a path whose parts are registry references to interned strings.
int pushPath(CallFrame& frame, const int* parts, int count);
// Pushes value[key] for the value at `index` (an absolute slot) and returns
// its type; read raw from a plain table, otherwise through the metatable in a
// protected call, so a failing __index throws Error.
int pushField(const CallFrame& frame, int index, std::string_view key);
// value[key] = the value on top (popped), the same way round: raw into a
// table without a metatable, otherwise through __newindex, protected.
void assignField(const CallFrame& frame, int index, std::string_view key);
// Installs the traceback handler (and leaves it at the bottom of the stack).
void installErrorHandler(lua_State* L);
// The traceback recorded by the handler for the last failed call.
std::string lastTraceback(lua_State* L);
// The message of an error value (strings as is, others described).
std::string errorMessage(lua_State* L, int index);

template <class... Args>
void pushAll([[maybe_unused]] lua_State* L, const Args&... args) {
    (pushArg<std::decay_t<Args>>(L, args), ...);
}

// Adds args after the `preset` ones, calls and converts the first result.
template <class R, class... Args>
R finishAs(const CallFrame& frame, int preset, const Args&... args) {
    pushAll(frame.L, args...);
    protectedCall(frame, preset + static_cast<int>(sizeof...(Args)), 1);
    try {
        R result = Stack<R>::get(frame.L, -1);
        lua_settop(frame.L, frame.base);
        return result;
    } catch (...) {
        lua_settop(frame.L, frame.base);
        throw;
    }
}

// The same, returning every result.
template <class... Args>
std::vector<Value> finish(const CallFrame& frame, int preset, const Args&... args) {
    pushAll(frame.L, args...);
    protectedCall(frame, preset + static_cast<int>(sizeof...(Args)), LUA_MULTRET);
    int function = frame.callee                 ? frame.callee
                   : frame.handler > frame.base ? frame.handler + 1
                                                : frame.base + 1;
    std::vector<Value> results = popResults(frame.L, function - 1);
    lua_settop(frame.L, frame.base);
    return results;
}

}  // namespace engine::lua::detail
