#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "traffic/ParentSpace.h"

namespace engine {
class Placement;
}

namespace city {

// Moves a placement towards a world point by at most a distance per call,
// landing on it when nearer, as NpcRoute::advance does. Along an unchanged
// leg the direction and the distance left are kept, so a frame costs no
// square root; whatever moved the placement or its parents, or a new
// target, makes it start from the world position again.
class LegWalk {
public:
    // False, without moving, when the placement is already at `target`.
    bool step(engine::Placement& placement, const glm::vec3& target, float maxDistance);

private:
    void restart(const engine::Placement& placement, const glm::vec3& target);

    glm::vec3 world_{0.0f};
    glm::vec3 direction_{0.0f};
    glm::vec3 target_{0.0f};
    float left_ = 0.0f;     // distance from world_ to target_
    uint64_t written_ = 0;  // the placement's version after the last move
    bool valid_ = false;
    ParentSpace space_;
};

}  // namespace city
