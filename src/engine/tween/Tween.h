#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

class Sequence;
class TweenRunner;

// A timed change driven by a runner: waits `delay` seconds, then maps its
// eased progress onto whatever it animates for `duration` seconds. On its own
// it animates nothing, which makes it a plain timer ("wait this long").
// Shared by the runner and whoever holds it; once it completes or is killed it
// drops its callbacks, so script functions they hold are released.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;

    explicit Tween(float duration = 0.0f);
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& setEase(Ease ease);
    Tween& setDelay(float seconds);
    // The object the tween animates: kill and complete by target find it
    // there, and the tween ends quietly once the object is destroyed.
    Tween& setTarget(Ref<Object> target);
    // Runs after every step, the last one included. Replaces the previous one.
    Tween& onUpdate(Callback callback);
    // Runs once when the end is reached (not on kill). Replaces the previous one.
    Tween& onComplete(Callback callback);

    Ease ease() const { return ease_; }
    float delay() const { return delay_; }
    float duration() const { return duration_; }
    const Ref<Object>& target() const { return target_; }
    // Seconds since play, the delay included.
    float elapsed() const { return elapsed_; }
    // Linear progress through the duration, 0 during the delay.
    float progress() const;

    bool isActive() const { return state_ == State::Active; }
    bool isComplete() const { return state_ == State::Complete; }
    bool isKilled() const { return state_ == State::Killed; }
    // Has left its delay and taken its start values.
    bool hasStarted() const { return started_; }
    bool hasTarget() const { return target_.anchor() != nullptr; }
    bool hasLostTarget() const { return hasTarget() && !target_; }

    // Moves time forward by `seconds` (the runner calls this every frame).
    void advance(float seconds);
    // Jumps to the end value at once; with `runCallbacks` false neither the
    // update nor the completion callback runs. No effect on an ended tween.
    // A callback that fails is rethrown once the tween has ended, so the
    // caller sees it (a runner tick only logs it).
    void complete(bool runCallbacks = true);
    // Ends the tween where it is, or at its end value when `completeFirst`
    // (then the callbacks run, failures rethrown as by complete). Returns
    // false when it had already ended.
    bool kill(bool completeFirst = false);

protected:
    // Called once, when the delay is over: capture start values here.
    virtual void begin() {}
    // Sets the animated value for eased progress `eased`; `runCallbacks` is
    // false while completing quietly, so nested tweens stay quiet too.
    virtual void apply(float eased, bool runCallbacks) {}
    // Drops the callbacks once the tween has ended.
    virtual void release();
    // Runs a callback; its failure is kept for whoever drives this step
    // (the first one; later ones are logged).
    void call(Callback& callback);
    // Takes a failure kept by call(), here or in a nested tween.
    void keepFailure(std::exception_ptr failure);
    std::exception_ptr takeFailure() { return std::exchange(failure_, nullptr); }

private:
    friend class Sequence;
    friend class TweenRunner;
    enum class State { Active, Complete, Killed };

    float span() const { return delay_ + duration_; }
    void goTo(float time, bool runCallbacks);
    void step(bool runCallbacks);
    void finish(bool runCallbacks);

    float duration_;
    float delay_ = 0.0f;
    float elapsed_ = 0.0f;
    Ease ease_ = Ease::Linear;
    State state_ = State::Active;
    bool started_ = false;
    bool stepping_ = false;
    bool completeRequested_ = false;
    bool completeQuietly_ = false;
    bool updateReplaced_ = false;
    bool nested_ = false;   // owned by a sequence, not advanced by a runner
    bool playing_ = false;  // listed by a runner
    Ref<Object> target_;
    Callback onUpdate_;
    Callback onComplete_;
    std::exception_ptr failure_;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace engine::tween
