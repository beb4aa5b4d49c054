#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace engine::tween {
namespace {

TweenRunner* currentRunner = nullptr;

}  // namespace

TweenRunner::TweenRunner() = default;

TweenRunner::TweenRunner(Runtime& runtime) : runtime_(&runtime), previous_(currentRunner) {
    system_ = runtime.loop().addSystem(
        Stage::Tweens, [this] { tick(static_cast<float>(runtime_->frameTime().delta())); });
    currentRunner = this;
}

TweenRunner::~TweenRunner() {
    // Tweens still held elsewhere would never move again: end them so they
    // drop their callbacks now.
    killAll();
    if (!runtime_) return;
    runtime_->loop().removeSystem(system_);
    if (currentRunner == this) currentRunner = previous_;
}

TweenRunner& TweenRunner::current() {
    if (!currentRunner) throw std::logic_error("no tween runner is attached to a runtime");
    return *currentRunner;
}

TweenRunner* TweenRunner::currentOrNull() {
    return currentRunner;
}

uint32_t TweenRunner::nextSeed() {
    // xorshift: cheap, never zero.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

void TweenRunner::add(const TweenPtr& tween) {
    if (!tween || tween->playing_ || tween->nested_ || !tween->isActive()) return;
    tween->playing_ = true;
    tweens_.push_back(tween);
}

void TweenRunner::tick(float seconds) {
    ticking_ = true;
    // Tweens played from a callback land beyond `count` and wait for the next tick.
    size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        TweenPtr tween = tweens_[i];  // a callback may kill it or grow the list
        if (tween->nested_) continue;
        if (tween->hasLostTarget()) {
            tween->kill();
            continue;
        }
        try {
            tween->advance(seconds);
        } catch (const std::exception& e) {
            // A tween that cannot set its value ends; the frame goes on.
            log::error("tween: step failed, tween killed: {}", e.what());
            tween->kill();
        }
    }
    ticking_ = false;
    dropEnded();
}

void TweenRunner::dropEnded() {
    auto ended = [](const TweenPtr& tween) {
        if (tween->isActive() && !tween->nested_) return false;
        tween->playing_ = false;
        return true;
    };
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), ended), tweens_.end());
}

template <class Pick, class Action>
int TweenRunner::forEachPlaying(Pick pick, Action action) {
    int count = 0;
    std::exception_ptr failure;
    // Index loop: completion callbacks may play new tweens.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenPtr tween = tweens_[i];
        if (tween->nested_ || !tween->isActive() || !pick(*tween)) continue;
        // Every tween picked ends even when a callback fails; the caller then
        // gets the first failure.
        try {
            action(*tween);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        ++count;
    }
    if (!ticking_) dropEnded();
    if (failure) std::rethrow_exception(failure);
    return count;
}

template <class Action>
int TweenRunner::forTarget(const Ref<Object>& target, Action action) {
    if (!target.anchor()) return 0;
    return forEachPlaying([&](const Tween& tween) { return tween.target() == target; }, action);
}

int TweenRunner::completeTarget(const Ref<Object>& target, bool runCallbacks) {
    return forTarget(target, [&](Tween& tween) { tween.complete(runCallbacks); });
}

int TweenRunner::killTarget(const Ref<Object>& target, bool completeFirst) {
    return forTarget(target, [&](Tween& tween) { tween.kill(completeFirst); });
}

int TweenRunner::killAll(bool completeFirst) {
    return forEachPlaying([](const Tween&) { return true; },
                          [&](Tween& tween) { tween.kill(completeFirst); });
}

int TweenRunner::playingCount() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](const TweenPtr& t) {
        return t->isActive() && !t->nested_;
    }));
}

int TweenRunner::playingCount(const Ref<Object>& target) const {
    if (!target.anchor()) return 0;
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const TweenPtr& t) {
        return t->isActive() && !t->nested_ && t->target() == target;
    }));
}

}  // namespace engine::tween
