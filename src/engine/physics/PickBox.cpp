/*
 * Tests a world-space ray against an oriented box by moving the ray into the object's local space
 * and clipping it against the three pairs of faces. The latest entry among the axes gives the hit
 * distance and the face that was struck. The box joins the current Physics when enabled and leaves
 * it when disabled or destroyed, with physics_ recording the membership.
 */
#include "engine/physics/PickBox.h"

#include <cmath>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "engine/physics/Physics.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine {

PickBox::~PickBox() {
    if (physics_) physics_->removeBox(*this);
}

void PickBox::onEnable() {
    if (Physics* physics = Physics::currentOrNull()) physics->addBox(*this);
}

void PickBox::onDisable() {
    if (physics_) physics_->removeBox(*this);
}

std::optional<RaycastHit> PickBox::raycast(const Ray& ray, float maxDistance) const {
    // In box space the box is axis aligned; the line keeps its parameter, so
    // distances stay world distances.
    const glm::mat4 toLocal = placement().worldToLocalMatrix();
    // A w of 1 applies the placement's translation to the origin, and a w of 0 keeps it out of the
    // direction.
    const glm::vec3 origin = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f)) - center_;
    const glm::vec3 dir = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    // A negative size component gives the same box as its positive counterpart.
    const glm::vec3 half = 0.5f * glm::abs(size_);
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // The ray runs parallel to this pair of faces: it misses if it starts outside them,
        // otherwise the axis sets no limit. This also avoids dividing by almost zero.
        if (std::abs(dir[axis]) < 1e-12f) {
            if (std::abs(origin[axis]) > half[axis]) return std::nullopt;
            continue;
        }
        // With half 0.5, origin -2 and direction 1, t0 is 1.5 and t1 is 2.5, so the ray enters
        // through the low face.
        float t0 = (-half[axis] - origin[axis]) / dir[axis];
        float t1 = (half[axis] - origin[axis]) / dir[axis];
        float sign = -1.0f;  // entering through the low face
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
    }
    // A negative entry means the ray starts inside the box or the box lies behind it.
    if (enterAxis < 0 || enter > leave || enter < 0.0f || enter > maxDistance) return std::nullopt;
    glm::vec3 localNormal(0.0f);
    localNormal[enterAxis] = enterSign;
    // Normals need the inverse transpose of local-to-world, which is the transpose of this matrix;
    // it keeps them perpendicular under uneven scale.
    const glm::mat3 normalMatrix = glm::transpose(glm::mat3(toLocal));
    RaycastHit hit;
    hit.collider = const_cast<PickBox*>(this);
    hit.distance = enter;
    hit.point = ray.pointAt(enter);
    hit.normal = glm::normalize(normalMatrix * localNormal);
    return hit;
}

}  // namespace engine
