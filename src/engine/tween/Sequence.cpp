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
    for (auto& item : items_) {
        if (item.start > time || !isActive()) break;
        if (item.tween) {
            if (item.tween->hasLostTarget()) item.tween->kill();
            if (!item.tween->isActive()) continue;
            float local = std::min(time - item.start, item.tween->span());
            item.tween->goTo(local, runCallbacks);
        } else if (!item.fired) {
            item.fired = true;
            Callback callback = std::move(item.callback);
            item.callback = nullptr;
            if (runCallbacks) call(callback);
        }
    }
}

}  // namespace engine::tween

namespace engine::tween {

void Sequence::release() {
    Tween::release();
    for (auto& item : items_) {
        if (item.tween) item.tween->kill();
        item.callback = nullptr;
    }
}

}  // namespace engine::tween
