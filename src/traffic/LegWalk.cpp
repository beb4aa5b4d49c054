/*
 * Handles the steps that the inline step() cannot take from its kept values: it refreshes the
 * parent's space, measures the leg again if the placement, a parent or the target changed, and
 * then advances.
 */
#include "traffic/LegWalk.h"

#include <cmath>

#include "engine/scene/Placement.h"

namespace city {

void LegWalk::restart(const engine::Placement& placement, const glm::vec3& target) {
    world_ = space_.toWorld(placement.localPosition());
    target_ = target;
    const glm::vec3 offset = target - world_;
    const float squared = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    left_ = std::sqrt(squared);
    // A leg this short gets no direction, which avoids dividing by a length of zero; valid_ then
    // stays false and the step reports arrival.
    direction_ = squared < 1e-10f ? glm::vec3(0.0f) : offset / left_;
    valid_ = squared >= 1e-10f;
}

bool LegWalk::stepAfresh(engine::Placement& placement, const glm::vec3& target, float maxDistance) {
    // refresh() stands first so that it runs on every call: the copies below and toWorld() in
    // restart() need the parent's current space.
    const bool moved = space_.refresh(placement) || placement.version() != written_;
    translationOnly_ = space_.translationOnly();
    offset_ = space_.offset();
    if (!valid_ || moved || target != target_) restart(placement, target);
    if (!valid_) return false;
    return advance(placement, maxDistance);
}

}  // namespace city
