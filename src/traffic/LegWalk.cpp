#include "traffic/LegWalk.h"

#include <cmath>

#include "engine/scene/Placement.h"

namespace city {
namespace {

// Within this distance a point counts as reached (a squared distance of 1e-10).
const float kReached = std::sqrt(1e-10f);

}  // namespace

void LegWalk::restart(const engine::Placement& placement, const glm::vec3& target) {
    world_ = space_.toWorld(placement.localPosition());
    target_ = target;
    const glm::vec3 offset = target - world_;
    const float squared = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    left_ = std::sqrt(squared);
    direction_ = squared < 1e-10f ? glm::vec3(0.0f) : offset / left_;
    valid_ = squared >= 1e-10f;
}

bool LegWalk::step(engine::Placement& placement, const glm::vec3& target, float maxDistance) {
    const bool moved = space_.refresh(placement) || placement.version() != written_;
    if (!valid_ || moved || target != target_) restart(placement, target);
    if (!valid_ || left_ < kReached) {
        valid_ = false;
        return false;
    }
    if (maxDistance >= 0.0f && left_ <= maxDistance) {
        world_ = target_;
        left_ = 0.0f;
    } else {
        world_ += direction_ * maxDistance;
        left_ -= maxDistance;
    }
    placement.setLocalPosition(space_.toLocal(world_));
    written_ = placement.version();
    return true;
}

}  // namespace city
