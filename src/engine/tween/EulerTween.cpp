/*
 * When the tween starts, replaces each end angle by the start plus the shortest signed turn.
 */
#include "engine/tween/EulerTween.h"

#include <cmath>

namespace engine::tween {

float EulerTween::shortestTurn(float from, float to) {
    // The remainder keeps its sign, hence both corrections: 350 to 10 gives -340, then 20.
    float turn = std::fmod(to - from, 360.0f);
    if (turn > 180.0f) turn -= 360.0f;
    if (turn <= -180.0f) turn += 360.0f;
    return turn;
}

void EulerTween::begin() {
    Vector3Tween::begin();
    for (int axis = 0; axis < 3; ++axis) {
        end_[axis] = start_[axis] + shortestTurn(start_[axis], end_[axis]);
    }
}

}  // namespace engine::tween
