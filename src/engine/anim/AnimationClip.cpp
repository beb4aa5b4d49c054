/*
 * Builds clips and keeps their events sorted as they are added.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace engine {

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : Object(std::move(name)), length_(length), loop_(loop) {}

// upper_bound lands after equal times: adding 0.5 to 0.2, 0.5, 0.9 inserts at index 2.
void AnimationClip::addEvent(AnimationEvent event) {
    auto at =
        std::upper_bound(events_.begin(), events_.end(), event.time,
                         [](float time, const AnimationEvent& other) { return time < other.time; });
    events_.insert(at, std::move(event));
}

}  // namespace engine
