/*
 * Keeps a box size and answers outline, convex-piece and point queries from it in collider space.
 * A new size goes through the limits check and then shapeChanged(), so a box in a world is rebuilt
 * by its next sync.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/physics/PhysicsLimits.h"

#include <cmath>

namespace engine {

void BoxCollider::setSize(glm::vec2 size) {
    size_ = physics::PhysicsLimits::checked(size, "BoxCollider.size");
    shapeChanged();
}

std::vector<glm::vec2> BoxCollider::outlineCorners() const {
    // The absolute value makes a mirrored size harmless to the corner order: (-2, 4) gives half
    // extents (1, 2), still counter-clockwise.
    glm::vec2 h = 0.5f * glm::abs(size_);
    glm::vec2 c = offset();
    return {c + glm::vec2(-h.x, -h.y), c + glm::vec2(h.x, -h.y), c + glm::vec2(h.x, h.y),
            c + glm::vec2(-h.x, h.y)};
}

std::vector<physics::Path> BoxCollider::convexOutlines() const {
    return {outlineCorners()};
}

bool BoxCollider::containsLocal(glm::vec2 point) const {
    glm::vec2 d = glm::abs(point - offset());
    glm::vec2 h = 0.5f * glm::abs(size_);
    return d.x <= h.x && d.y <= h.y;
}

}  // namespace engine
