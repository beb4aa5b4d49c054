#pragma once

#include <string_view>

#include "engine/anim/AnimatorController.h"

namespace engine {

// Facts about the state an animator is playing.
struct AnimatorPlayback {
    int nameHash = 0;
    // Seconds played over the clip length; goes past 1 (a looping state
    // counts its loops in the whole part, a finished one keeps growing).
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 1.0f;
    bool loop = false;

    bool isName(std::string_view name) const { return animatorStringToHash(name) == nameHash; }
};

}  // namespace engine
