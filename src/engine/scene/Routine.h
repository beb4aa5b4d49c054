#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/scene/PendingOperation.h"

namespace engine {

class FrameTime;

// What a suspended routine waits for. Made by the functions below and used
// with co_await inside a Routine.
struct Wait {
    enum class Kind { NextFrame, ScaledSeconds, RealSeconds, Until, Operation };
    Kind kind = Kind::NextFrame;
    double seconds = 0.0;
    std::function<bool()> predicate;
    PendingOperationPtr operation;
};

Wait nextFrame();
// Scaled game time (follows the time scale; stops while it is 0).
Wait seconds(float duration);
// Real time since start-up, whatever the time scale.
Wait realSeconds(float duration);
// What until() takes: a std::function, a named callable, or a temporary that
// owns nothing (captures of pointers, references, numbers). g++ 12 destroys a
// lambda or braced temporary that appears inside a co_await expression twice,
// so an owning one (a captured shared_ptr or string) written inline in
// `co_await until(...)` would be released twice; name it first instead:
//   auto loaded = [bundle] { return bundle->done(); };
//   co_await until(loaded);
// The same holds for such temporaries passed to a nested routine.
template <class F>
concept UntilPredicate = std::convertible_to<F, std::function<bool()>> &&
    (std::is_lvalue_reference_v<F> ||
     std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>> ||
     std::is_trivially_destructible_v<std::remove_cvref_t<F>>);

// Checked once per frame, from the frame after the wait began.
template <class F>
Wait until(F&& predicate) {
    static_assert(UntilPredicate<F>,
                  "until(): name a predicate that owns captures before awaiting it (g++ 12 "
                  "destroys such a temporary inside co_await twice)");
    Wait wait;
    wait.kind = Wait::Kind::Until;
    wait.predicate = std::forward<F>(predicate);
    return wait;
}

// Shared between a started routine and its handles.
struct RoutineToken {
    bool running = true;
    bool stopRequested = false;
};

// Names a started routine; empty handles are valid and do nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineToken> token) : token_(std::move(token)) {}
    bool running() const { return token_ && token_->running && !token_->stopRequested; }
    void stop() const {
        if (token_) token_->stopRequested = true;
    }
    const std::shared_ptr<RoutineToken>& token() const { return token_; }
    bool operator==(const RoutineHandle& other) const { return token_ == other.token_; }

private:
    std::shared_ptr<RoutineToken> token_;
};

// A C++20 coroutine that runs across frames on the main thread:
//   Routine fadeIn() { while (alpha < 1) { alpha += 0.1f; co_await nextFrame(); } }
// Awaitable: Wait values, another Routine (runs nested; the caller resumes when
// it ends, and its error propagates), a RoutineHandle (waits until that routine
// ends), and std::shared_ptr to any PendingOperation (waits until done).
// A Routine does nothing until started on a component (Component::startRoutine).
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Suspends the awaiting routine and records what it waits for.
    struct WaitAwaiter {
        Wait wait;
        // A finished operation needs no wait at all.
        bool await_ready() const noexcept {
            return wait.kind == Wait::Kind::Operation &&
                   (!wait.operation || wait.operation->done());
        }
        void await_suspend(Handle handle);
        void await_resume() const noexcept {}
    };
    // Runs a nested routine: it starts at once and the caller waits for it.
    struct ChildAwaiter {
        Handle child;
        promise_type* parent = nullptr;  // set once the parent owns the child
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle handle);
        void await_resume();
        ~ChildAwaiter();
    };

    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        WaitAwaiter await_transform(Wait wait) { return {std::move(wait)}; }
        ChildAwaiter await_transform(Routine&& child) { return {child.release()}; }
        WaitAwaiter await_transform(const RoutineHandle& other);
        template <class Op>
        requires std::derived_from<Op, PendingOperation> WaitAwaiter
        await_transform(std::shared_ptr<Op> operation) {
            Wait wait;
            wait.kind = Wait::Kind::Operation;
            wait.operation = std::move(operation);
            return {std::move(wait)};
        }

        ~promise_type();

        Wait wait;                 // valid while suspended without a child
        double deadline = 0.0;     // for timed waits, on the matching clock
        long long sinceFrame = 0;  // frame in which the wait began
        Handle child;              // nested routine being awaited (owned)
        std::exception_ptr error;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.release()) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    // Runs the routine up to its next wait (the first call starts it).
    // Rethrows an error raised inside it; returns true once it has ended.
    bool resume();
    // Resumes if what it waits for has come to pass, given the current time.
    // Returns true once it has ended; rethrows its error.
    bool step(const FrameTime& time);

private:
    static bool stepHandle(Handle handle, const FrameTime& time);

    explicit Routine(Handle handle) : handle_(handle) {}
    Handle release() { return std::exchange(handle_, {}); }

    Handle handle_;
};

}  // namespace engine
