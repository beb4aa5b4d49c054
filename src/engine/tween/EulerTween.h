#pragma once

#include "engine/tween/ValueTween.h"

namespace engine::tween {

// Tweens Euler angles (degrees) to an end orientation by the shortest way on
// each axis, so a rotation never turns more than half a circle per axis and
// never beyond a full one: 350 to 10 turns 20 degrees forwards.
class EulerTween : public Vector3Tween {
public:
    using Vector3Tween::Vector3Tween;

    // The signed turn from `from` to `to` in (-180, 180].
    static float shortestTurn(float from, float to);

protected:
    void begin() override;
};

}  // namespace engine::tween
