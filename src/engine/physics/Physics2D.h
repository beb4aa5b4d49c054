#pragma once

#include <box2d/b2_world.h>

#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/Ray.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"

namespace engine {

class Collider2D;
class Component;
class Rigidbody2D;
class Runtime;

// The 2D physics world of a runtime's scene, stepped in every fixed step,
// followed by the contact and trigger hooks. It also keeps the 3D picking
// boxes and turns a pointer press over a collider into the press hook.
// Created after the runtime and destroyed before it; current() finds the
// latest live one of the current runtime, which components join when they
// are enabled.
class Physics2D {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    explicit Physics2D(Runtime& runtime);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    static Physics2D& current();
    static Physics2D* currentOrNull();

    glm::vec2 gravity() const;
    void setGravity(glm::vec2 gravity);

    // One step of `seconds`: transforms to bodies, the world step, bodies to
    // transforms, then the hooks. The loop calls it with the fixed delta.
    void step(float seconds);
    // Brings queued colliders and moved transforms into the world.
    void sync();

    // Active and enabled colliders containing the world point, nearest to the
    // viewer first (smallest z), then in the order they joined.
    std::vector<Collider2D*> overlapPointAll(glm::vec2 point) const;
    Collider2D* overlapPoint(glm::vec2 point) const;

    // Nearest 3D box hit by the ray.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = 1e30f) const;

    // The camera that turns pointer presses into world points; the component
    // must implement PointerCamera. Without one, presses pick nothing.
    void setPointerCamera(Ref<Component> camera) { pointerCamera_ = std::move(camera); }
    // Delivers the press hook for a press at a screen point (2D colliders
    // first, then 3D boxes); returns the object pressed, or nullptr.
    GameObject* pressAt(glm::vec2 screenPoint);

    b2World& world() { return *world_; }
    int colliderCount() const { return static_cast<int>(colliders_.size()); }
    size_t touchingPairCount() const { return contacts_.pairCount(); }

    // Membership, called by the components themselves.
    void addCollider(Collider2D& collider);
    // Without hooks the pairs are forgotten silently (teardown).
    void removeCollider(Collider2D& collider, bool withHooks);
    void markDirty(Collider2D& collider);
    void addBody(Rigidbody2D& body);
    void removeBody(Rigidbody2D& body, bool withHooks);
    void updateBody(Rigidbody2D& body);
    void addBox(BoxCollider& box);
    void removeBox(BoxCollider& box);

private:
    void syncBodies();
    void syncColliders();
    void attach(Collider2D& collider);
    void buildFixtures(Collider2D& collider, b2Body& body, const struct Affine2D& placement);
    void destroyFixtures(Collider2D& collider);
    void applyMass(Rigidbody2D& body);
    void beginMoves(float seconds);
    void finishMoves();
    void writeBack();
    void collectContacts();
    void collectKinematicTriggers();
    void pollPointer();
    void markBodyColliders(Rigidbody2D& body);

    Runtime& runtime_;
    std::unique_ptr<b2World> world_;
    std::vector<Collider2D*> colliders_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<BoxCollider*> boxes_;
    std::vector<Ref<Collider2D>> dirty_;
    ContactTracker contacts_;
    Ref<Component> pointerCamera_;
    PlayerLoop::SystemId stepSystem_ = 0;
    PlayerLoop::SystemId pointerSystem_ = 0;
};

}  // namespace engine
