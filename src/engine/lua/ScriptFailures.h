#pragma once

#include <atomic>
#include <cstddef>

namespace engine::lua {

// Counts script errors that reached native code unhandled: the outermost
// call from native code into a script raised (a beat, a hook, a tween or
// timer callback), or a routine ended on an error. An error a script catches
// itself, or one raised in a nested call and caught by the script around it,
// is not counted. Bounded runs fail when the count grew. Main thread only.
class ScriptFailures {
public:
    static ScriptFailures& instance();

    std::size_t count() const { return count_.load(std::memory_order_relaxed); }
    // Around every native-to-script call.
    void enter() { ++depth_; }
    void leave(bool raised) {
        if (--depth_ == 0 && raised) add();
    }
    void add() { count_.fetch_add(1, std::memory_order_relaxed); }
    // A chunk that could not be read or compiled: no call raised, but native
    // code asked for it, so it fails a run like an error raised at the top.
    // Inside a script's call the error goes to that script instead.
    void refused() {
        if (depth_ == 0) add();
    }

private:
    std::atomic<std::size_t> count_{0};
    int depth_ = 0;
};

}  // namespace engine::lua
