#pragma once

#include "engine/lua/Error.h"
#include "engine/lua/Reference.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace engine {
class Component;
}

namespace engine::lua {

class State;

// Runs script coroutines as engine routines on a host component: the base
// scripts' StartRoutine hands a coroutine to RoutineHost.Start, and each
// yield ("frames", n) / ("seconds", s) / ("operation", op) becomes the engine
// wait of that kind. The routines end with the host.
class ScriptRoutines : public std::enable_shared_from_this<ScriptRoutines> {
public:
    using ErrorHandler = std::function<void(const Error&)>;

    // Installs RoutineHost for `state`, hosted by `host`.
    static ScriptRoutines& registerWith(State& state, Component& host);

    // A script error inside a routine ends it; it is thrown into the engine
    // scheduler (which logs it) unless a handler is set.
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
    std::size_t running() const;

private:
    static int startFunction(lua_State* L);
    static int stopFunction(lua_State* L);
    // Holds the helper and the state's core, so a routine resumed after the
    // state closed just ends.
    static Routine run(std::shared_ptr<ScriptRoutines> self, Reference thread, int argumentCount);
    void fail(const Error& error);

    Ref<Component> host_;
    std::shared_ptr<StateCore> core_;
    std::unordered_map<lua_State*, RoutineHandle> handles_;
    ErrorHandler onError_;
};

}  // namespace engine::lua
