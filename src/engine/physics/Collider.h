#pragma once

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/physics/Bounds.h"
#include "engine/physics/PolygonGeometry.h"
#include "engine/scene/SwitchableComponent.h"

class b2Body;
class b2Fixture;

namespace engine {

class Physics;
class RigidBody;

// A 2D affine placement: linear part and translation.
struct Affine {
    glm::mat2 linear{1.0f};
    glm::vec2 translation{0.0f};

    glm::vec2 apply(glm::vec2 p) const { return linear * p + translation; }
    bool nearlyEquals(const Affine& other) const;
};

// Base of the 2D shapes. While active and enabled a collider takes part in
// the physics world: on the nearest RigidBody of its object or its parents,
// or else on a static body of its own. Its shape follows the object's world
// scale and rotation. Point tests work from the collider's own outline, so
// they are exact for concave shapes and need no physics step.
class Collider : public SwitchableComponent {
public:
    ~Collider() override;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);
    glm::vec2 offset() const { return offset_; }
    void setOffset(glm::vec2 offset);

    // The body this collider moves with; nullptr for a collider on its own
    // static body or outside the world.
    RigidBody* attachedRigidbody() const;
    // Whether the world point lies in the shape; false while not active and enabled.
    bool colliderAt(glm::vec2 worldPoint) const;
    // World box around the shape (also when disabled).
    Bounds bounds() const;
    // Collider space to world, projected on the xy plane.
    Affine worldPlacement() const;

    // The shape in collider space (offset applied) as convex pieces.
    virtual std::vector<physics::Path> convexOutlines() const = 0;
    // Corners of the outline in collider space, for bounds.
    virtual std::vector<glm::vec2> outlineCorners() const = 0;
    // Point test in collider space.
    virtual bool containsLocal(glm::vec2 point) const = 0;

    unsigned frameHooks() const override { return 0; }
    void onEnable() override;
    void onDisable() override;

protected:
    // Subclasses call this when their outline changes.
    void shapeChanged();

private:
    friend class Physics;

    Physics* physics_ = nullptr;
    RigidBody* rigidbody_ = nullptr;  // body it is attached to, if any
    b2Body* ownBody_ = nullptr;       // static body when there is no rigidbody
    std::vector<b2Fixture*> fixtures_;
    Affine builtPlacement_;  // collider space to body space at the last build
    int slot_ = -1;          // index in the world's collider list
    bool dirty_ = false;     // queued for (re)attachment
    bool trigger_ = false;
    glm::vec2 offset_{0.0f};
};

}  // namespace engine
