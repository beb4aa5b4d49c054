#pragma once

#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

// A call made when playback passes `time` (seconds into the clip): the method
// `functionName` of the animator object's components, with `intParameter`.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    int intParameter = 0;
};

// One clip of an animator controller. Clips belong to the controller and are
// shared by every animator that plays it, events added at run time included.
class AnimationClip : public Object {
public:
    AnimationClip(std::string name, float length, bool loop);

    float length() const { return length_; }
    bool isLooping() const { return loop_; }
    const std::vector<AnimationEvent>& events() const { return events_; }
    // Keeps events ordered by time (equal times in the order added).
    void addEvent(AnimationEvent event);

private:
    float length_;
    bool loop_;
    std::vector<AnimationEvent> events_;
};

}  // namespace engine
