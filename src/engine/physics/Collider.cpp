/*
 * Links a shape to its physics world and answers world-space queries about it. Enabling hands the
 * collider to the current Physics, which sets physics_; later changes of shape only mark it dirty
 * there, and fixtures follow at the next step. Point and box queries use the live placement and
 * the subclass outline instead, so they need no world.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsLimits.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine {

bool Affine::nearlyEquals(const Affine& other) const {
    constexpr float kTolerance = 1e-5f;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            if (std::abs(linear[c][r] - other.linear[c][r]) > kTolerance) return false;
    return std::abs(translation.x - other.translation.x) <= kTolerance &&
           std::abs(translation.y - other.translation.y) <= kTolerance;
}

Collider::~Collider() {
    // Leaves without exit hooks, because the derived part of the object is already destroyed here.
    if (physics_) physics_->removeCollider(*this, false);
}

void Collider::setTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    // A pair changes kind: end it as one kind, let the next step begin the other.
    if (Physics* physics = physics_) {
        // The local pointer is needed because removeCollider() clears physics_, and addCollider()
        // ignores a collider whose physics_ is still set.
        physics->removeCollider(*this, true);
        physics->addCollider(*this);
    }
}

void Collider::setOffset(glm::vec2 offset) {
    offset_ = physics::PhysicsLimits::checked(offset, "Collider.offset");
    shapeChanged();
}

void Collider::shapeChanged() {
    if (physics_) physics_->markDirty(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    return rigidbody_;
}

Affine Collider::worldPlacement() const {
    // Columns 0 and 1 hold the x and y axes and column 3 the translation; dropping their z gives
    // the xy projection.
    const glm::mat4 m = placement().localToWorldMatrix();
    return {glm::mat2(glm::vec2(m[0]), glm::vec2(m[1])), glm::vec2(m[3])};
}

bool Collider::colliderAt(glm::vec2 worldPoint) const {
    if (!isRunning()) return false;
    const Affine placement = worldPlacement();
    // A zero scale on one axis flattens the shape, and the matrix then has no inverse to bring the
    // point into collider space.
    if (std::abs(glm::determinant(placement.linear)) < 1e-12f) return false;
    return containsLocal(glm::inverse(placement.linear) * (worldPoint - placement.translation));
}

Bounds Collider::bounds() const {
    const Affine placement = worldPlacement();
    const std::vector<glm::vec2> corners = outlineCorners();
    if (corners.empty()) return {placement.translation, placement.translation};
    // Starts from a real corner, since starting from zero would stretch the box to the world
    // origin.
    Bounds out{placement.apply(corners.front()), placement.apply(corners.front())};
    for (glm::vec2 corner : corners) {
        glm::vec2 p = placement.apply(corner);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

void Collider::onEnable() {
    if (Physics* physics = Physics::currentOrNull()) physics->addCollider(*this);
}

void Collider::onDisable() {
    if (physics_) physics_->removeCollider(*this, true);
}

}  // namespace engine
