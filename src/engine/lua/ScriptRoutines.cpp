/*
 * Drives Lua coroutines as engine routines. RoutineHost.Start moves the arguments over and hands
 * the coroutine to run(), which resumes it, reads what it yielded, awaits the matching engine wait
 * and resumes it again until it returns or raises. The handles, keyed by the coroutine's
 * lua_State, let RoutineHost.Stop find a routine. The state keeps the helper alive, while each
 * running routine also holds the helper and the state's core, so it can notice that the state was
 * closed during a wait.
 */
#include "engine/lua/ScriptRoutines.h"

#include "engine/lua/ScriptFailures.h"

#include "engine/lua/Call.h"
#include "engine/lua/Callable.h"
#include "engine/lua/NativeNesting.h"
#include "engine/lua/State.h"
#include "engine/scene/Component.h"
#include "engine/scene/PendingOperation.h"

#include <string>

namespace engine::lua {
namespace {

// Both RoutineHost functions carry the helper as their first upvalue, a plain pointer that owns
// nothing.
ScriptRoutines* self(lua_State* L) {
    return static_cast<ScriptRoutines*>(lua_touserdata(L, lua_upvalueindex(1)));
}

}  // namespace

ScriptRoutines& ScriptRoutines::registerWith(State& state, Component& host) {
    auto routines = std::make_shared<ScriptRoutines>();
    routines->host_ = Ref<Component>(host);
    routines->core_ = state.core();
    // The closures below hold only a raw pointer, so the state has to own the helper for as long
    // as scripts can call them.
    state.keep(routines);
    lua_State* L = state.raw();
    lua_newtable(L);
    lua_pushlightuserdata(L, routines.get());
    lua_pushcclosure(L, startFunction, 1);
    lua_setfield(L, -2, "Start");
    lua_pushlightuserdata(L, routines.get());
    lua_pushcclosure(L, stopFunction, 1);
    lua_setfield(L, -2, "Stop");
    lua_setglobal(L, "RoutineHost");
    return *routines;
}

std::size_t ScriptRoutines::running() const {
    std::size_t n = 0;
    // Asks each handle instead of counting entries: an entry is stored after the routine's first
    // resume, so it can belong to one that has already finished.
    for (const auto& [thread, handle] : handles_)
        n += handle.running();
    return n;
}

// RoutineHost.Start(co, ...): moves the arguments onto the coroutine and
// starts it on the host.
int ScriptRoutines::startFunction(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    ScriptRoutines* routines = self(L);
    Component* host = routines->host_.get();
    if (!host) return luaL_error(L, "the routine host has been destroyed");
    lua_State* thread = lua_tothread(L, 1);
    // Everything above the coroutine in slot 1 is an argument; Start(co, a, b) has a top of 3 and
    // moves 2 values.
    int count = lua_gettop(L) - 1;
    lua_xmove(L, thread, count);
    // Keeps the coroutine from being collected while it waits, even when the script holds no
    // reference to it.
    Reference ref(L, 1);
    std::string failure;
    {
        try {
            // The first resume happens now, one level deeper; refused here
            // the caller sees it.
            NativeNesting::checkRoom();
            routines->handles_[thread] =
                host->startRoutine(run(routines->shared_from_this(), std::move(ref), count));
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // Raised only after the catch block has ended, because lua_error does not return and the
    // caught exception must be finished with first.
    if (!failure.empty()) {
        lua_pushstring(L, failure.c_str());
        return lua_error(L);
    }
    return 0;
}

int ScriptRoutines::stopFunction(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    ScriptRoutines* routines = self(L);
    auto it = routines->handles_.find(lua_tothread(L, 1));
    // A coroutine that was never started here, or has already been removed, is silently ignored.
    if (it != routines->handles_.end()) {
        it->second.stop();
        routines->handles_.erase(it);
    }
    return 0;
}

void ScriptRoutines::fail(const Error& error) {
    ScriptFailures::instance().add();
    // Without a handler the error leaves through the routine itself, which is why callers drop the
    // handle before calling this.
    if (!onError_) throw error;
    onError_(error);
}

Routine ScriptRoutines::run(std::shared_ptr<ScriptRoutines> self, Reference threadRef,
                            int argumentCount) {
    // A separate owner of the core, so `L` can still be tested after any wait.
    std::shared_ptr<StateCore> core = self->core_;
    lua_State* L = threadRef.state();
    threadRef.push(L);
    lua_State* thread = lua_tothread(L, -1);
    // The raw pointer stays usable after the pop because threadRef still anchors the coroutine.
    lua_pop(L, 1);
    int arguments = argumentCount;
    // Tested again after every wait, since the state may have been closed in the meantime.
    while (core->L && threadRef.valid()) {
        int status = 0;
        try {
            // Covers just the resume: the level ends with the try block, so a routine that is
            // waiting does not count as nested.
            NativeNesting level;
            status = lua_resume(thread, arguments);
        } catch (const Error& error) {
            self->handles_.erase(thread);
            self->fail(error);
            co_return;
        }
        // Only the first resume passes Start's arguments; later ones make the script's yield
        // return nothing.
        arguments = 0;
        if (status == 0) break;
        if (status != LUA_YIELD) {
            std::string message = detail::errorMessage(thread, -1);
            // A failed coroutine's stack is not unwound, so the traceback can still be read from
            // it; the text is built on the main stack.
            luaL_traceback(L, thread, nullptr, 0);
            std::string traceback = lua_tostring(L, -1);
            lua_pop(L, 1);
            self->handles_.erase(thread);
            self->fail(Error(message, traceback));
            co_return;
        }
        // A bare yield() has no kind and waits one frame. So does yield(5): the 5 is taken as the
        // kind, and the count is read from slot 2.
        std::string kind = lua_isstring(thread, 1) ? lua_tostring(thread, 1) : "frames";
        if (kind == "seconds") {
            float duration = static_cast<float>(luaL_optnumber(thread, 2, 0));
            // Yielded values are cleared before the next resume, or they would still lie on the
            // stack the script continues on.
            lua_settop(thread, 0);
            co_await seconds(duration);
        } else if (kind == "operation") {
            // A missing or finished operation skips the wait and the script resumes at once.
            PendingOperation* op = detail::toObject<PendingOperation>(thread, 2);
            // The coroutine's stack keeps the operation's userdata alive meanwhile.
            lua_settop(thread, 2);
            if (op && !op->done()) {
                // A plain pointer: the frame's `core` keeps it alive, and a
                // non-trivial capture in an awaited temporary was destroyed
                // twice by this compiler (seen under the address sanitizer).
                StateCore* state = core.get();
                // A closed state ends the wait too, and is tested first because the operation's
                // userdata may have gone with it.
                Wait wait = until([state, op] { return !state->L || op->done(); });
                co_await std::move(wait);
            }
            lua_settop(thread, 0);
        } else {
            int frames = static_cast<int>(luaL_optinteger(thread, 2, 1));
            lua_settop(thread, 0);
            // yield("frames", 3) passes three frames; zero or a negative count resumes straight
            // away.
            for (int i = 0; i < frames; ++i)
                co_await nextFrame();
        }
    }
    if (core->L) self->handles_.erase(thread);
}

}  // namespace engine::lua
