#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>

#include "engine/scene/Component.h"

namespace engine {

// Placement of a scene object relative to its parent. Every scene object has
// exactly one, as its first component. The hierarchy itself lives in the game
// objects; the placement reads it for world position.
class Placement : public Component {
public:
    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& position) {
        localPosition_ = position;
        touch();
    }
    const glm::quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& rotation) {
        localRotation_ = rotation;
        touch();
    }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& scale) {
        localScale_ = scale;
        touch();
    }

    // Euler angles in degrees, applied z, then x, then y (the usual engine order).
    glm::vec3 localAngles() const;
    void setLocalAngles(const glm::vec3& degrees);
    glm::vec3 angles() const;
    void setAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void setPosition(const glm::vec3& position);
    glm::quat rotation() const;
    void setRotation(const glm::quat& rotation);
    // World scale ignoring any skew from rotated, non-uniformly scaled parents.
    glm::vec3 worldScale() const;

    glm::mat4 localToWorldMatrix() const;
    // Translate * rotate * scale of the local values: the step from the
    // parent's space to this one's.
    glm::mat4 localMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 toWorld(const glm::vec3& point) const;
    glm::vec3 toLocal(const glm::vec3& point) const;
    glm::vec3 directionToWorld(const glm::vec3& direction) const;

    // Moves in local axes (self) or world axes.
    enum class Space { Self, World };
    void moveBy(const glm::vec3& offset, Space space = Space::Self);
    void rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);

    // Hierarchy, through the owning scene object.
    Placement* parent() const;
    // Keeps the world placement (true) or the local values (false).
    void setParent(Placement* parent, bool worldPositionStays = true);
    int childCount() const;
    Placement& child(int index) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Finds a descendant by relative path ("a/b"); nullptr when absent.
    Placement* find(std::string_view path) const;
    Placement& root() const;
    bool isChildOf(const Placement& ancestor) const;

    // Changes whenever the local values or the parent change (never to a
    // value it had before), so a world placement worked out from this and its
    // ancestors' versions stays valid while they read the same.
    uint64_t version() const { return version_; }
    void touch() {
        version_ = ++lastVersion;
        if (watched_) renewBelow();
    }

    // Changes whenever an ancestor's version changes or the chain of parents
    // above changes, once watchAncestors() was called since the last change;
    // a cached parent transform is then checked against this placement alone,
    // without reading the ancestors. Values are never reused by any placement.
    uint64_t ancestorsVersion() const { return ancestorsVersion_; }
    // Makes every ancestor report its next change to its descendants. Lasts
    // until that change, so only cached chains pay for the push.
    void watchAncestors() const;
    // After a re-parent: this placement and its descendants have new ancestors.
    void ancestorsReplaced();

    // Placements have no per-frame work.
    unsigned frameHooks() const override { return 0; }

private:
    void renewBelow();

    // What an object moved every frame reads and writes, on one cache line.
    alignas(64) uint64_t version_ = ++lastVersion;
    uint64_t ancestorsVersion_ = ++lastVersion;
    glm::vec3 localPosition_{0.0f};
    // A descendant caches a transform that depends on this placement.
    mutable bool watched_ = false;
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    // Placements live on the main thread only.
    static inline uint64_t lastVersion = 0;
};

// Degrees <-> quaternion in the engine's z-x-y order.
glm::quat quatFromEulerDegrees(const glm::vec3& degrees);
glm::vec3 eulerDegreesFromQuat(const glm::quat& rotation);

}  // namespace engine
