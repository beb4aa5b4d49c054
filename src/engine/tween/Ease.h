#pragma once

namespace engine::tween {

// Easing curves. The numbers are stored in scene data and passed by scripts,
// so they never change: 1 is linear, then each family as In, Out, InOut.
enum class Ease : int {
    Linear = 1,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

constexpr Ease kFirstEase = Ease::Linear;
constexpr Ease kLastEase = Ease::InOutBounce;

// Maps linear progress t in [0, 1] onto the curve; every curve gives 0 at 0
// and 1 at 1. Back and Elastic overshoot in between.
float evaluate(Ease ease, float t);

// Scene data and scripts carry the number; unknown numbers fall back to linear.
Ease easeFromIndex(int index);

}  // namespace engine::tween
