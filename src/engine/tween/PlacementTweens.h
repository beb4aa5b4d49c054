#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/scene/Object.h"
#include "engine/scene/Placement.h"
#include "engine/tween/BlendTween.h"
#include "engine/tween/EulerTween.h"
#include "engine/tween/ShakeTween.h"
#include "engine/tween/ValueTween.h"

namespace engine::tween {

// Shortcuts that tween a placement and play on TweenRunner::current(). Each
// tween's target is the placement, and it ends quietly if the placement is
// destroyed. All start from the placement's values when their delay ends.

// World position to `end`; `snapping` keeps it on whole units.
std::shared_ptr<Vector3Tween> moveTo(Placement& placement, const glm::vec3& end, float duration,
                                     bool snapping = false);
// World position by `offset`, adding up with other blendable moves of it.
std::shared_ptr<BlendTween<glm::vec3>> blendMoveBy(Placement& placement, const glm::vec3& offset,
                                                   float duration, bool snapping = false);
// World rotation to the Euler angles `end` (degrees), the short way round.
std::shared_ptr<EulerTween> rotateTo(Placement& placement, const glm::vec3& end, float duration);
// World rotation by Euler angles `offset` (degrees), adding up with other
// blendable rotations of it.
std::shared_ptr<BlendTween<glm::vec3>> blendRotateBy(Placement& placement, const glm::vec3& offset,
                                                     float duration);
// Local scale to `end`.
std::shared_ptr<Vector3Tween> scaleTo(Placement& placement, const glm::vec3& end, float duration);
// Shakes the world position and brings it back to where it started.
std::shared_ptr<ShakeTween> shakePosition(Placement& placement, float duration,
                                          ShakeOptions options);

// Completes the target's tweens on the current runner (callbacks only when
// asked); returns how many there were.
int completeTweens(Object& target, bool runCallbacks = false);
// Kills the target's tweens on the current runner, completing them first
// when asked; returns how many there were.
int killTweens(Object& target, bool completeFirst = false);

}  // namespace engine::tween
