#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/vec3.hpp>

#include "engine/scene/Placement.h"
#include "traffic/ParentSpace.h"

namespace city {

// Moves a placement towards a world point by at most a distance per call,
// landing on it when nearer, as NpcRoute::advance does. Along an unchanged
// leg the direction and the distance left are kept, so a frame costs no
// square root; whatever moved the placement or its parents, or a new
// target, makes it start from the world position again.
//
// A crowd of walkers steps every frame: what such a step reads and writes
// is kept on one cache line of its own, the parent's matrices after it.
class alignas(64) LegWalk {
public:
    // False, without moving, when the placement is already at `target`.
    bool step(engine::Placement& placement, const glm::vec3& target, float maxDistance) {
        // Nothing wrote the placement since this did, so neither it nor a
        // parent moved (a parent's change renews its ancestors' version,
        // always to a value above every version given out before).
        if (valid_ && placement.version() == written_ && placement.ancestorsVersion() < written_ &&
            sameBits(target, target_))
            return advance(placement, maxDistance);
        return stepAfresh(placement, target, maxDistance);
    }

private:
    // The cheaper test for an unchanged target: a leg that walks never has a
    // NaN target, so equal bits are equal points; points equal in value but
    // not in bits (0 and -0) take the full path, which compares values.
    static bool sameBits(const glm::vec3& a, const glm::vec3& b) {
        return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0;
    }
    bool stepAfresh(engine::Placement& placement, const glm::vec3& target, float maxDistance);
    void restart(const engine::Placement& placement, const glm::vec3& target);
    bool advance(engine::Placement& placement, float maxDistance) {
        if (left_ < kReached) {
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
        placement.setLocalPosition(translationOnly_ ? world_ - offset_ : space_.toLocal(world_));
        written_ = placement.version();
        return true;
    }

    // Within this distance a point counts as reached (a squared distance of 1e-10).
    static inline const float kReached = std::sqrt(1e-10f);

    uint64_t written_ = 0;  // the placement's version after the last move
    glm::vec3 world_{0.0f};
    glm::vec3 direction_{0.0f};
    glm::vec3 target_{0.0f};
    float left_ = 0.0f;  // distance from world_ to target_
    // The parent's space when it only translates, kept from space_ beside the rest.
    glm::vec3 offset_{0.0f};
    bool translationOnly_ = true;
    bool valid_ = false;
    ParentSpace space_;
};

}  // namespace city
