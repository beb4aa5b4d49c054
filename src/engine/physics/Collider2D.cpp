/*
 * Connects a shape to a Physics2D world and answers point and bounds queries in world space.
 * Enabling passes the collider to the current world, while disabling, destruction and shape
 * changes go through physics_ and do nothing when it is null. The queries combine the live
 * transform with the outline and point test that the concrete shape supplies.
 */
#include "engine/physics/Collider2D.h"

#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsLimits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

bool Affine2D::nearlyEquals(const Affine2D& other) const {
    // Absolute tolerance per matrix entry and translation component, so rounding noise does not
    // count as a change of placement.
    constexpr float kTolerance = 1e-5f;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            if (std::abs(linear[c][r] - other.linear[c][r]) > kTolerance) return false;
    return std::abs(translation.x - other.translation.x) <= kTolerance &&
           std::abs(translation.y - other.translation.y) <= kTolerance;
}

Collider2D::~Collider2D() {
    // Passes false, unlike onDisable(), because the derived part of the collider no longer exists
    // at this point.
    if (physics_) physics_->removeCollider(*this, false);
}

void Collider2D::setTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    // A pair changes kind: end it as one kind, let the next step begin the other.
    if (Physics2D* physics = physics_) {
        // Both calls use the local copy, so a change of physics_ during the removal cannot
        // redirect or skip the second one.
        physics->removeCollider(*this, true);
        physics->addCollider(*this);
    }
}

void Collider2D::setOffset(glm::vec2 offset) {
    offset_ = physics::PhysicsLimits::checked(offset, "Collider2D.offset");
    shapeChanged();
}

void Collider2D::shapeChanged() {
    if (physics_) physics_->markDirty(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return rigidbody_;
}

Affine2D Collider2D::worldPlacement() const {
    const glm::mat4 m = transform().localToWorldMatrix();
    return {glm::mat2(glm::vec2(m[0]), glm::vec2(m[1])), glm::vec2(m[3])};
}

bool Collider2D::overlapPoint(glm::vec2 worldPoint) const {
    if (!isActiveAndEnabled()) return false;
    const Affine2D placement = worldPlacement();
    // With a determinant near zero, as with a scale of 0 on one axis, the inverse below would
    // divide by almost nothing; such a flat shape contains no point.
    if (std::abs(glm::determinant(placement.linear)) < 1e-12f) return false;
    return containsLocal(glm::inverse(placement.linear) * (worldPoint - placement.translation));
}

Bounds2D Collider2D::bounds() const {
    const Affine2D placement = worldPlacement();
    const std::vector<glm::vec2> corners = outlineCorners();
    if (corners.empty()) return {placement.translation, placement.translation};
    Bounds2D out{placement.apply(corners.front()), placement.apply(corners.front())};
    // Each corner is transformed before taking the extremes, so a unit square turned by 45 degrees
    // gets a box about 1.41 wide.
    for (glm::vec2 corner : corners) {
        glm::vec2 p = placement.apply(corner);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

void Collider2D::onEnable() {
    if (Physics2D* physics = Physics2D::currentOrNull()) physics->addCollider(*this);
}

void Collider2D::onDisable() {
    if (physics_) physics_->removeCollider(*this, true);
}

}  // namespace engine
