/*
 * Derives the outline, the single convex piece and the point test of a box from one stored size
 * and the offset. Setting the size checks it first and then reports the change through
 * shapeChanged().
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

#include "engine/physics/PhysicsLimits.h"

namespace engine {

void BoxCollider2D::setSize(glm::vec2 size) {
    size_ = physics::PhysicsLimits::checked(size, "BoxCollider2D.size");
    shapeChanged();
}

std::vector<glm::vec2> BoxCollider2D::outlineCorners() const {
    glm::vec2 h = 0.5f * glm::abs(size_);
    glm::vec2 c = offset();
    return {c + glm::vec2(-h.x, -h.y), c + glm::vec2(h.x, -h.y), c + glm::vec2(h.x, h.y),
            c + glm::vec2(-h.x, h.y)};
}

std::vector<physics::Path2D> BoxCollider2D::convexOutlines() const {
    return {outlineCorners()};
}

bool BoxCollider2D::containsLocal(glm::vec2 point) const {
    glm::vec2 d = glm::abs(point - offset());
    // Half extents ignore the sign of the size, matching outlineCorners(). With size (2, 4), a
    // point 1 away in x lies on the edge and counts as inside.
    glm::vec2 h = 0.5f * glm::abs(size_);
    return d.x <= h.x && d.y <= h.y;
}

}  // namespace engine
