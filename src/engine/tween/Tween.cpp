#include "engine/tween/Tween.h"

#include <algorithm>
#include <exception>

#include "engine/scene/Log.h"

namespace engine::tween {
namespace {

void logFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        log::error("tween: callback failed: {}", e.what());
    } catch (...) {
        log::error("tween: callback failed");
    }
}

}  // namespace

Tween::Tween(float duration) : duration_(std::max(0.0f, duration)) {}

Tween& Tween::setEase(Ease ease) {
    ease_ = ease;
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::setTarget(Ref<Object> target) {
    target_ = std::move(target);
    return *this;
}

Tween& Tween::onUpdate(Callback callback) {
    onUpdate_ = std::move(callback);
    updateReplaced_ = true;
    return *this;
}

Tween& Tween::onComplete(Callback callback) {
    onComplete_ = std::move(callback);
    return *this;
}

float Tween::progress() const {
    if (duration_ <= 0.0f) return elapsed_ >= delay_ ? 1.0f : 0.0f;
    if (elapsed_ <= delay_) return 0.0f;
    return std::min(1.0f, (elapsed_ - delay_) / duration_);
}

void Tween::advance(float seconds) {
    if (!isActive()) return;
    goTo(elapsed_ + std::max(0.0f, seconds), true);
    // Time moves tweens on behalf of no one: a failed callback is only logged.
    if (std::exception_ptr failure = takeFailure()) logFailure(failure);
}

void Tween::complete(bool runCallbacks) {
    if (!isActive()) return;
    if (stepping_) {
        // Asked from one of our own callbacks: finish once that step is over.
        completeRequested_ = true;
        completeQuietly_ = !runCallbacks;
        return;
    }
    goTo(span(), runCallbacks);
    if (std::exception_ptr failure = takeFailure()) std::rethrow_exception(failure);
}

bool Tween::kill(bool completeFirst) {
    if (!isActive()) return false;
    std::exception_ptr failure;
    if (completeFirst) {
        if (stepping_) {
            complete(true);
            return true;  // completes once the current step is over
        }
        goTo(span(), true);
        failure = takeFailure();
    }
    if (isActive()) state_ = State::Killed;
    if (!stepping_) release();
    if (failure) std::rethrow_exception(failure);
    return true;
}

void Tween::goTo(float time, bool runCallbacks) {
    elapsed_ = std::min(time, span());
    if (elapsed_ < delay_) return;
    {
        // Reset even if a setter throws, so the tween can still be killed.
        struct Stepping {
            bool& flag;
            explicit Stepping(bool& f) : flag(f) { flag = true; }
            ~Stepping() { flag = false; }
        } stepping(stepping_);
        step(runCallbacks);
    }
    if (completeRequested_ && isActive()) {
        completeRequested_ = false;
        goTo(span(), !completeQuietly_);
        return;
    }
    if (!isActive()) release();
}

void Tween::step(bool runCallbacks) {
    if (!started_) {
        started_ = true;
        begin();
    }
    float t = progress();
    apply(evaluate(ease_, t), runCallbacks);
    if (!isActive()) return;
    if (runCallbacks && onUpdate_) {
        // Run a moved-out copy: the callback may replace itself.
        updateReplaced_ = false;
        Callback running = std::move(onUpdate_);
        call(running);
        if (!updateReplaced_) onUpdate_ = std::move(running);
    }
    if (isActive() && t >= 1.0f) finish(runCallbacks);
}

void Tween::finish(bool runCallbacks) {
    state_ = State::Complete;
    Callback done = std::move(onComplete_);
    onComplete_ = nullptr;
    if (runCallbacks) call(done);
}

void Tween::release() {
    onUpdate_ = nullptr;
    onComplete_ = nullptr;
}

// A failing callback must not stop the tween's own step: the failure waits
// until the step is over.
void Tween::call(Callback& callback) {
    if (!callback) return;
    try {
        callback();
    } catch (...) {
        keepFailure(std::current_exception());
    }
}

void Tween::keepFailure(std::exception_ptr failure) {
    if (!failure) return;
    if (!failure_) {
        failure_ = std::move(failure);
    } else {
        logFailure(failure);
    }
}

}  // namespace engine::tween
