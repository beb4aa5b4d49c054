#pragma once

#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tween {

// Plays tweens one after another as a single tween: each appended tween
// (with its own delay) starts when the previous one ends. The sequence owns
// its tweens; a runner advances only the sequence. Appending is meant to be
// done before the sequence starts.
class Sequence : public Tween {
public:
    Sequence();

    // Appends a tween; it takes its start values when its turn comes.
    Sequence& append(TweenPtr tween);
    // Runs `callback` when the sequence reaches this point.
    Sequence& appendCallback(Callback callback);
    // Waits `seconds` before whatever is appended next.
    Sequence& appendInterval(float seconds);

    size_t size() const { return items_.size(); }

protected:
    void apply(float eased, bool runCallbacks) override;
    // A killed sequence kills what it still holds, releasing their callbacks.
    void release() override;

private:
    struct Item {
        float start;
        TweenPtr tween;     // null for a callback
        Callback callback;  // released once run
        bool fired = false;
    };

    void lengthen(float seconds);

    std::vector<Item> items_;
};

}  // namespace engine::tween
