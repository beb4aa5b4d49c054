#pragma once

#include <box2d/b2_world.h>

#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/ContactTracker.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/Ray.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"

namespace engine {

class Collider;
class Component;
class RigidBody;
class Runtime;

// The 2D physics world of a runtime's scene, stepped in every fixed step,
// followed by the contact and trigger hooks. It also keeps the 3D picking
// boxes and turns a pointer press over a collider into the press hook.
// Created after the runtime and destroyed before it; current() finds the
// latest live one of the current runtime, which components join when they
// are enabled.
class Physics {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    explicit Physics(Runtime& runtime);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static Physics& current();
    static Physics* currentOrNull();

    glm::vec2 gravity() const;
    void setGravity(glm::vec2 gravity);

    // One step of `seconds`: transforms to bodies, the world step, bodies to
    // transforms, then the hooks. The loop calls it with the fixed delta.
    void step(float seconds);
    // Brings queued colliders and moved transforms into the world.
    void sync();

    // Active and enabled colliders containing the world point, nearest to the
    // viewer first (smallest z), then in the order they joined.
    std::vector<Collider*> overlapPointAll(glm::vec2 point) const;
    Collider* colliderAt(glm::vec2 point) const;

    // Nearest 3D box hit by the ray.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = 1e30f) const;

    // The camera that turns pointer presses into world points; the component
    // must implement PointerCamera. Without one, presses pick nothing.
    void setPointerCamera(Ref<Component> camera) { pointerCamera_ = std::move(camera); }
    const Ref<Component>& pointerCamera() const { return pointerCamera_; }
    // Delivers the press hook for a press at a screen point (2D colliders
    // first, then 3D boxes); returns the object pressed, or nullptr.
    SceneObject* pressAt(glm::vec2 screenPoint);

    b2World& world() { return *world_; }
    int colliderCount() const { return static_cast<int>(colliders_.size()); }
    size_t touchingPairCount() const { return contacts_.pairCount(); }

    // Membership, called by the components themselves.
    void addCollider(Collider& collider);
    // Without hooks the pairs are forgotten silently (teardown).
    void removeCollider(Collider& collider, bool withHooks);
    void markDirty(Collider& collider);
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body, bool withHooks);
    void updateBody(RigidBody& body);
    void addBox(PickBox& box);
    void removeBox(PickBox& box);

private:
    void syncBodies();
    void syncColliders();
    void attach(Collider& collider);
    void buildFixtures(Collider& collider, b2Body& body, const struct Affine& placement);
    void destroyFixtures(Collider& collider);
    void applyMass(RigidBody& body);
    void beginMoves(float seconds);
    void finishMoves();
    void writeBack();
    void collectContacts();
    void collectKinematicTriggers();
    void pollPointer();
    void markBodyColliders(RigidBody& body);

    Runtime& runtime_;
    std::unique_ptr<b2World> world_;
    std::vector<Collider*> colliders_;
    std::vector<RigidBody*> bodies_;
    std::vector<PickBox*> boxes_;
    std::vector<Ref<Collider>> dirty_;
    ContactTracker contacts_;
    Ref<Component> pointerCamera_;
    PlayerLoop::SystemId stepSystem_ = 0;
    PlayerLoop::SystemId pointerSystem_ = 0;
};

}  // namespace engine
