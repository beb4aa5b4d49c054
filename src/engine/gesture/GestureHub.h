#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gesture/GestureRecogniser.h"
#include "engine/scene/Input.h"
#include "engine/scene/PlayerLoop.h"

namespace engine {
class Runtime;
}

namespace engine::gesture {

// The shared instance every recogniser registers with. Each tick it hands
// the frame's touches to the registered recognisers in registration order:
// a newly begun touch is offered to each one that can take it, inside its
// area, and passed by every touch filter; touches it follows are updated;
// then the recogniser decides its state. Main thread only.
class GestureHub {
public:
    // Decides whether `gesture` receives a touch that has just begun; false
    // withholds it from that gesture only.
    using TouchFilter = std::function<bool(GestureRecogniser& gesture, const Touch& touch)>;
    using FilterId = uint32_t;

    // A hub ticked by hand.
    GestureHub();
    // A hub ticked by the runtime's player loop at the gesture stage (after
    // routines and tweens, before late update) with the runtime's touches and
    // unscaled time. It becomes current() until it is destroyed; create it
    // after the runtime and destroy it before.
    explicit GestureHub(Runtime& runtime);
    ~GestureHub();
    GestureHub(const GestureHub&) = delete;
    GestureHub& operator=(const GestureHub&) = delete;

    // The latest live hub attached to a runtime; current() throws when there is none.
    static GestureHub& current();
    static GestureHub* currentOrNull();

    // Registering twice does nothing; a recogniser belongs to one hub at a time.
    void add(const GesturePtr& gesture);
    // Drops it and its touches without a report; it is possible again.
    void remove(const GestureRecogniser& gesture);
    bool contains(const GestureRecogniser& gesture) const;
    int count() const { return static_cast<int>(gestures_.size()); }

    // Filters run in the order added, for each recogniser about to receive a
    // newly begun touch; the first that refuses withholds it.
    FilterId addTouchFilter(TouchFilter filter);
    void removeTouchFilter(FilterId id);

    // One update from this frame's touches at `now` seconds.
    void tick(const std::vector<Touch>& touches, double now);

private:
    friend class GestureRecogniser;

    struct Filter {
        FilterId id;
        TouchFilter run;
    };

    // A recogniser asks to begin: refused while a gesture that may not run
    // with it holds one of its touches; granted, it fails those still possible.
    bool claim(GestureRecogniser& gesture);
    // True when `gesture` and `other` share a touch and may not run together.
    static bool excludes(const GestureRecogniser& gesture, const GestureRecogniser& other);
    bool blocked(const GestureRecogniser& gesture) const;
    void feed(GestureRecogniser& gesture, const std::vector<Touch>& touches, double now);
    void offer(GestureRecogniser& gesture, const Touch& touch, double now);
    bool passes(GestureRecogniser& gesture, const Touch& touch);

    std::vector<GesturePtr> gestures_;
    std::vector<Filter> filters_;
    FilterId nextFilter_ = 1;
    Runtime* runtime_ = nullptr;
    PlayerLoop::SystemId system_ = 0;
    GestureHub* previous_ = nullptr;
};

}  // namespace engine::gesture
