/*
 * Keeps completion callbacks until the operation is done, then runs them once.
 */
#include "engine/scene/PendingOperation.h"

namespace engine {

void PendingOperation::onCompleted(Callback callback) {
    if (done_) {
        callback(*this);
        return;
    }
    callbacks_.push_back(std::move(callback));
}

void PendingOperation::complete() {
    if (done_) return;
    done_ = true;
    // Moved out first, so the loop below does not depend on the member while callbacks run.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& callback : callbacks)
        callback(*this);
}

}  // namespace engine
