/*
 * Drives recognisers from one frame's touches: tick walks a copy of the list, and feed updates the
 * followed touches, offers new ones and lets the recogniser evaluate. A recogniser that wants to
 * begin calls back into claim, which settles conflicts over shared fingers. Handlers and filters
 * are outside code that can change the lists or the gesture in the middle of a tick, so membership
 * and enabled state are tested again after they run. Hubs built on a runtime link to the one
 * before through previous_.
 */
#include "engine/gesture/GestureHub.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace engine::gesture {
namespace {

GestureHub* currentHub = nullptr;

const Touch* findTouch(const std::vector<Touch>& touches, int fingerId) {
    for (const Touch& touch : touches)
        if (touch.fingerId == fingerId) return &touch;
    return nullptr;
}

}  // namespace

GestureHub::GestureHub() = default;

GestureHub::GestureHub(Runtime& runtime) : runtime_(&runtime), previous_(currentHub) {
    system_ = runtime.loop().addSystem(Stage::Gestures, [this] {
        tick(runtime_->input().touches(), runtime_->frameTime().realElapsed());
    });
    currentHub = this;
}

GestureHub::~GestureHub() {
    // Recognisers can be held elsewhere and outlive the hub, so their pointers to it are cleared.
    for (const GesturePtr& gesture : gestures_)
        gesture->detach();
    // A hub ticked by hand added no system and never became current.
    if (!runtime_) return;
    runtime_->loop().removeSystem(system_);
    if (currentHub == this) currentHub = previous_;
}

GestureHub& GestureHub::current() {
    if (!currentHub) throw std::logic_error("no gesture hub is attached to a runtime");
    return *currentHub;
}

GestureHub* GestureHub::currentOrNull() {
    return currentHub;
}

void GestureHub::add(const GesturePtr& gesture) {
    if (!gesture || gesture->hub_ == this) return;
    // Leaving the old hub clears touches and state, so nothing half recognised is carried over.
    if (gesture->hub_) gesture->hub_->remove(*gesture);
    gesture->hub_ = this;
    gestures_.push_back(gesture);
}

void GestureHub::remove(const GestureRecogniser& gesture) {
    auto it = std::find_if(gestures_.begin(), gestures_.end(),
                           [&](const GesturePtr& g) { return g.get() == &gesture; });
    if (it == gestures_.end()) return;
    // `gesture` may be owned by this list alone; the copy keeps it alive until detach has run.
    GesturePtr kept = *it;  // a tick may still hold it
    gestures_.erase(it);
    kept->detach();
}

bool GestureHub::contains(const GestureRecogniser& gesture) const {
    return gesture.hub_ == this;
}

GestureHub::FilterId GestureHub::addTouchFilter(TouchFilter filter) {
    const FilterId id = nextFilter_++;
    filters_.push_back({id, std::move(filter)});
    return id;
}

void GestureHub::removeTouchFilter(FilterId id) {
    std::erase_if(filters_, [id](const Filter& f) { return f.id == id; });
}

void GestureHub::tick(const std::vector<Touch>& touches, double now) {
    // Handlers may register or drop recognisers; those join or leave from the next tick.
    const std::vector<GesturePtr> snapshot = gestures_;
    for (const GesturePtr& gesture : snapshot) {
        // An earlier handler in this tick may have removed or disabled a gesture that the snapshot
        // still lists.
        if (gesture->hub_ != this || !gesture->enabled_) continue;
        feed(*gesture, touches, now);
    }
}

void GestureHub::feed(GestureRecogniser& gesture, const std::vector<Touch>& touches, double now) {
    gesture.resetIfDone();
    for (GestureRecogniser::Track& track : gesture.tracks_) {
        // Saved before the new position is stored, so position minus previous is this tick's
        // movement alone.
        track.previous = track.position;
        track.fresh = false;
        const Touch* touch = findTouch(touches, track.fingerId);
        if (!touch) {
            track.cancelled = true;  // gone without an end: treat it as lost
            continue;
        }
        track.position = touch->position;
        // Only marked here: the track stays until dropLifted, so evaluate can still see the finger
        // that went up.
        if (touch->phase == TouchPhase::Ended) track.lifted = true;
        if (touch->phase == TouchPhase::Cancelled) track.cancelled = true;
    }
    // Filters are outside code: one may drop, disable or fail this gesture.
    auto open = [&] {
        return gesture.hub_ == this && gesture.enabled_ &&
               (gesture.state_ == GestureState::Possible || gesture.running());
    };
    for (const Touch& touch : touches) {
        if (!open()) break;
        if (touch.phase == TouchPhase::Began && !gesture.follows(touch.fingerId))
            offer(gesture, touch, now);
    }
    // A touch already held by a running gesture that excludes this one
    // leaves it nothing to recognise.
    if (open() && gesture.state_ == GestureState::Possible && blocked(gesture)) gesture.fail();
    if (!gesture.tracks_.empty() && open()) gesture.evaluate(now);
    gesture.dropLifted();
}

void GestureHub::offer(GestureRecogniser& gesture, const Touch& touch, double now) {
    // The area counts only where a touch begins; a followed touch may leave it.
    if (gesture.area_ && !gesture.area_->contains(touch.position)) return;
    if (!passes(gesture, touch) || gesture.hub_ != this || !gesture.enabled_) return;
    if (gesture.touchCount() >= gesture.maxTouches_) {
        gesture.touchOverflow();
        return;
    }
    gesture.take(touch.fingerId, touch.position, now);
}

bool GestureHub::passes(GestureRecogniser& gesture, const Touch& touch) {
    // Indexed, with the size read each round, because a filter may add or remove filters and so
    // invalidate iterators.
    for (size_t i = 0; i < filters_.size(); ++i) {
        auto run = filters_[i].run;  // the filter may remove itself
        try {
            if (run && !run(gesture, touch)) return false;
        } catch (const std::exception& e) {
            // A filter that throws counts as having let the touch pass.
            log::error("gesture touch filter failed: {}", e.what());
        }
    }
    return true;
}

bool GestureHub::excludes(const GestureRecogniser& a, const GestureRecogniser& b) {
    // A disabled `b` excludes nothing, and gestures without a common finger do not compete.
    if (&a == &b || !b.enabled_ || a.mayRunWith(b)) return false;
    for (const auto& track : a.tracks_)
        if (b.follows(track.fingerId)) return true;
    return false;
}

bool GestureHub::blocked(const GestureRecogniser& gesture) const {
    return std::any_of(gestures_.begin(), gestures_.end(), [&](const GesturePtr& other) {
        return other->running() && excludes(gesture, *other);
    });
}

bool GestureHub::claim(GestureRecogniser& gesture) {
    // Tested before any gesture is failed, so a refused claim leaves the others as they were.
    if (blocked(gesture)) return false;
    // Fail handlers may add or remove gestures, so the loop needs its own list. With A and B on
    // finger 0 and C on finger 1, a claim by A fails B if it is still possible and leaves C alone.
    const std::vector<GesturePtr> others = gestures_;
    for (const GesturePtr& other : others) {
        if (other->state_ == GestureState::Possible && excludes(gesture, *other)) other->fail();
    }
    return true;
}

}  // namespace engine::gesture
