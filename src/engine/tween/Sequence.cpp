/*
 * Lays items out on one timeline whose length is duration_. Appending puts an item at the current
 * end, and apply converts progress back to seconds and visits the items in order, so earlier ones
 * reach their end before later ones begin.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>

namespace engine::tween {

Sequence::Sequence() : Tween(0.0f) {}

void Sequence::lengthen(float seconds) {
    duration_ += std::max(0.0f, seconds);
}

Sequence& Sequence::append(TweenPtr tween) {
    if (!tween) return *this;
    tween->nested_ = true;
    // Taken before lengthening: tweens of 2 s and 1 s start at 0 and 2.
    float start = duration_;
    lengthen(tween->span());
    items_.push_back({start, std::move(tween), nullptr});
    return *this;
}

Sequence& Sequence::appendCallback(Callback callback) {
    items_.push_back({duration_, nullptr, std::move(callback)});
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    lengthen(seconds);
    return *this;
}

void Sequence::apply(float eased, bool runCallbacks) {
    float time = eased >= 1.0f ? duration_ : eased * duration_;
    // Index loop: a callback may append to the sequence.
    for (size_t i = 0; i < items_.size() && isActive(); ++i) {
        // Starts never decrease, so the first item not yet due ends the walk.
        if (items_[i].start > time) break;
        if (TweenPtr tween = items_[i].tween) {
            if (tween->hasLostTarget()) tween->kill();
            if (!tween->isActive()) continue;
            tween->goTo(std::min(time - items_[i].start, tween->span()), runCallbacks);
            keepFailure(tween->takeFailure());
        } else if (!items_[i].fired) {
            // Marked and moved out before the call, because a callback that appends may reallocate
            // items_.
            items_[i].fired = true;
            Callback callback = std::move(items_[i].callback);
            items_[i].callback = nullptr;
            if (runCallbacks) call(callback);
        }
    }
}

void Sequence::release() {
    Tween::release();
    for (auto& item : items_) {
        if (item.tween) item.tween->kill();
        item.callback = nullptr;
    }
}

}  // namespace engine::tween
