/*
 * Drives the script event tables from the engine's frame callbacks. start() looks the three tables
 * up once and keeps references; each callback then passes its times to beat(), which makes the
 * call and routes script errors. Before start() and after onDestroy() the references are empty,
 * and beats do nothing.
 */
#include "engine/lua/FrameDriver.h"

#include "engine/lua/State.h"
#include "engine/scene/Runtime.h"

namespace engine::lua {

void FrameDriver::start(State& state) {
    update_ = state.getTable("UpdateBeat");
    late_ = state.getTable("LateUpdateBeat");
    fixed_ = state.getTable("FixedUpdateBeat");
}

void FrameDriver::beat(const LuaTable& table, double a, double b, int count) {
    if (!table.valid()) return;
    try {
        detail::CallFrame frame = detail::beginCall(table.state());
        // The table itself is the callee, so Lua runs its __call metamethod.
        table.push(frame.L);
        if (count == 1) {
            detail::finish(frame, 0, a);
        } else {
            detail::finish(frame, 0, a, b);
        }
    } catch (const Error& e) {
        // Without a handler the same Error travels on to the player loop.
        if (!onError_) throw;
        onError_(e);
    }
}

void FrameDriver::update() {
    const FrameTime& time = Runtime::current().frameTime();
    beat(update_, time.delta(), time.realDelta(), 2);
}

void FrameDriver::lateUpdate() {
    const FrameTime& time = Runtime::current().frameTime();
    beat(late_, time.delta(), time.realDelta(), 2);
}

void FrameDriver::fixedUpdate() {
    beat(fixed_, Runtime::current().frameTime().fixedStep(), 0.0, 1);
}

void FrameDriver::onDestroy() {
    // The references this component holds end with it.
    update_.release();
    late_.release();
    fixed_.release();
}

}  // namespace engine::lua
