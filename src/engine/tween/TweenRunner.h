#pragma once

#include <memory>
#include <vector>

#include <cstdint>

#include "engine/scene/Object.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"

namespace engine {
class Runtime;
}

namespace engine::tween {

// Advances every playing tween by the frame time, in the order they were
// played, and drops those that have ended. Tweens played while the runner is
// ticking start moving on the next tick. Main thread only.
class TweenRunner {
public:
    // A runner ticked by hand.
    TweenRunner();
    // A runner ticked by the runtime's player loop (tween stage, scaled frame
    // time). It becomes current() until it is destroyed; create it after the
    // runtime and destroy it before.
    explicit TweenRunner(Runtime& runtime);
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    // The latest live runner attached to a runtime; the shortcut functions
    // play their tweens there. current() throws when there is none.
    static TweenRunner& current();
    static TweenRunner* currentOrNull();

    // Starts advancing `tween` from the next tick; returns it for chaining.
    template <class T>
    std::shared_ptr<T> play(std::shared_ptr<T> tween) {
        add(tween);
        return tween;
    }

    void tick(float seconds);

    // Completes the target's tweens at once (callbacks only when asked);
    // returns how many were completed.
    int completeTarget(const Ref<Object>& target, bool runCallbacks = false);
    // Kills the target's tweens, completing them first when asked; returns
    // how many were still playing.
    int killTarget(const Ref<Object>& target, bool completeFirst = false);
    int killAll(bool completeFirst = false);

    // Playing tweens (those not yet ended), all of them or one target's.
    int playingCount() const;
    int playingCount(const Ref<Object>& target) const;

    // Seeds for shakes that were not given one: varied, yet the same on every run.
    uint32_t nextSeed();

private:
    void add(const TweenPtr& tween);
    // Runs `action` on every playing top-level tween that `pick` accepts; the count.
    template <class Pick, class Action>
    int forEachPlaying(Pick pick, Action action);
    template <class Action>
    int forTarget(const Ref<Object>& target, Action action);
    void dropEnded();

    std::vector<TweenPtr> tweens_;
    bool ticking_ = false;
    uint32_t seed_ = 0x9e3779b9u;
    Runtime* runtime_ = nullptr;
    PlayerLoop::SystemId system_ = 0;
    TweenRunner* previous_ = nullptr;
};

}  // namespace engine::tween
