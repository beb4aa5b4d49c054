#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// One point of a solid contact. The normal points from the other collider
// towards the receiving one: the way the receiver would be pushed out.
struct ContactPoint {
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
    float separation = 0.0f;
    Ref<Collider> collider;       // the receiver's collider
    Ref<Collider> otherCollider;  // the collider it touches
};

// The record a solid contact hook receives: always seen from the receiving
// side (`collider` is its own collider, everything "other" is the far side).
struct Contact {
    Ref<Collider> collider;
    Ref<Collider> otherCollider;
    Ref<RigidBody> rigidbody;       // null for a collider without a body
    Ref<RigidBody> otherRigidbody;  // likewise
    Ref<SceneObject> otherSceneObject;
    // Velocity of the other body relative to the receiver's.
    glm::vec2 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;

    int pointCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& contact(int index) const { return contacts.at(index); }
    // The other object, as scripts call it; nullptr once it is gone.
    SceneObject* sceneObject() const { return otherSceneObject.get(); }
    const std::string& otherTag() const;
    int otherLayer() const { return otherSceneObject ? otherSceneObject->layer() : -1; }
};

}  // namespace engine
