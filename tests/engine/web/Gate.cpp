/*
 * Counts releases under one mutex and wakes the waiters; waitFor compares a running total, so no
 * release is used up.
 */
#include "Gate.h"

namespace engine::test {

void Gate::release() {
    std::lock_guard lock(mutex_);
    ++released_;
    changed_.notify_all();
}

void Gate::openAll() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

void Gate::waitFor(int steps) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_ || released_ >= steps; });
}

}  // namespace engine::test
