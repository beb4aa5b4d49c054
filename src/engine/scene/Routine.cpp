/*
 * Suspends coroutines on a recorded wait and resumes them once the frame's time satisfies it.
 * Awaiting stores the wait, its starting frame and a deadline in the promise. A later step walks
 * down the chain of awaited children to the innermost, tests that one's wait, then resumes outward
 * as each child ends. A parent's promise owns the child it awaits, so destroying the outermost
 * coroutine destroys the whole chain. Errors rest in the promise until the resuming or awaiting
 * side rethrows them.
 */
#include "engine/scene/Routine.h"

#include "engine/scene/FrameTime.h"
#include "engine/scene/Runtime.h"

namespace engine {

Wait nextFrame() {
    return Wait{};
}

Wait seconds(float duration) {
    Wait wait;
    wait.kind = Wait::Kind::ScaledSeconds;
    wait.seconds = duration;
    return wait;
}

Wait realSeconds(float duration) {
    Wait wait;
    wait.kind = Wait::Kind::RealSeconds;
    wait.seconds = duration;
    return wait;
}

void Routine::WaitAwaiter::await_suspend(Handle handle) {
    auto& promise = handle.promise();
    promise.wait = std::move(wait);
    promise.sinceFrame = 0;
    // Starts as a bare duration and becomes a point on the matching clock below: 2 scaled seconds
    // begun at elapsed 10 give deadline 12. Without a current runtime it stays 2.
    promise.deadline = promise.wait.seconds;
    if (Runtime* runtime = Runtime::currentOrNull()) {
        const FrameTime& time = runtime->frameTime();
        promise.sinceFrame = time.frame();
        if (promise.wait.kind == Wait::Kind::ScaledSeconds) promise.deadline += time.elapsed();
        if (promise.wait.kind == Wait::Kind::RealSeconds) promise.deadline += time.sinceStart();
    }
}

bool Routine::ChildAwaiter::await_suspend(Handle handle) {
    parent = &handle.promise();
    // From here the parent's promise destroys the child; this must be set before the child runs,
    // since stepping finds the child through it.
    parent->child = child;
    child.resume();
    // A child that ends without waiting lets the parent go on at once.
    return !child.done();
}

void Routine::ChildAwaiter::await_resume() {
    if (!parent) return;
    Handle finished = std::exchange(parent->child, {});
    child = {};
    // Copied out first, because destroying the coroutine destroys the promise that holds the
    // error.
    std::exception_ptr error = finished.promise().error;
    finished.destroy();
    if (error) std::rethrow_exception(error);
}

Routine::ChildAwaiter::~ChildAwaiter() {
    if (!parent && child) child.destroy();
}

Routine::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
    // Captures the token by value, so the wait stays valid after the handle itself is gone. A
    // requested stop already counts as ended.
    auto ended = [token = other.token()] {
        return !token || !token->running || token->stopRequested;
    };
    return {until(ended)};
}

Routine::promise_type::~promise_type() {
    if (child) child.destroy();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.release();
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::resume() {
    if (done()) return true;
    handle_.resume();
    if (handle_.done() && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    return handle_.done();
}

namespace {

bool waitIsOver(const Routine::promise_type& promise, const FrameTime& time) {
    const Wait& wait = promise.wait;
    if (wait.kind == Wait::Kind::Operation) return !wait.operation || wait.operation->done();
    // Every other wait lasts at least until the next frame.
    if (time.frame() <= promise.sinceFrame) return false;
    switch (wait.kind) {
        case Wait::Kind::NextFrame:
            return true;
        case Wait::Kind::ScaledSeconds:
            return time.elapsed() >= promise.deadline;
        case Wait::Kind::RealSeconds:
            return time.sinceStart() >= promise.deadline;
        case Wait::Kind::Until:
            return !wait.predicate || wait.predicate();
        case Wait::Kind::Operation:
            break;
    }
    return true;
}

}  // namespace

bool Routine::stepHandle(Handle handle, const FrameTime& time) {
    auto& promise = handle.promise();
    // While a child is awaited, the promise's own wait is a leftover from earlier and must not be
    // tested. When the child ends, control falls through and this routine resumes in the same
    // frame.
    if (promise.child) {
        if (!stepHandle(promise.child, time)) return false;
    } else if (!waitIsOver(promise, time)) {
        return false;
    }
    handle.resume();
    return handle.done();
}

bool Routine::step(const FrameTime& time) {
    if (done()) return true;
    if (!stepHandle(handle_, time)) return false;
    if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    return true;
}

}  // namespace engine
