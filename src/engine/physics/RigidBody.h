#pragma once

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/scene/Component.h"

class b2Body;

namespace engine {

class Physics;

enum class BodyKind { Dynamic = 0, Kinematic = 1, Static = 2 };

// A body of the 2D world. Its pose and the placement follow each other:
// moving the placement moves the body before the next step, and every step
// writes the body's pose back. Gravity scale is 0 unless set.
class RigidBody : public Component {
public:
    ~RigidBody() override;

    BodyKind kind() const { return type_; }
    void setKind(BodyKind type);
    bool kinematic() const { return type_ == BodyKind::Kinematic; }
    void setKinematic(bool kinematic);
    float mass() const { return mass_; }
    void setMass(float mass);
    float gravityFactor() const { return gravityFactor_; }
    void setGravityFactor(float scale);
    bool lockRotation() const { return lockRotation_; }
    void setLockRotation(bool freeze);
    float damping() const { return damping_; }
    void setDamping(float drag);

    glm::vec2 velocity() const;
    void setVelocity(glm::vec2 velocity);
    // Degrees per second.
    float spin() const;
    void setSpin(float degreesPerSecond);

    // World pose of the body (the placement's when it is outside the world).
    glm::vec2 position() const;
    float rotation() const;  // degrees about z

    // The body reaches `target` during the next physics step, moving through
    // it (contacts happen on the way); its velocity is untouched afterwards.
    // A kinematic body lands exactly; a dynamic one covers at most the
    // world's per-step limit (2 units) and stops where contacts stop it.
    void moveTo(glm::vec2 target);
    void turnTo(float degrees);

    unsigned frameHooks() const override { return 0; }
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;

    Physics* physics_ = nullptr;
    b2Body* body_ = nullptr;
    int slot_ = -1;
    BodyKind type_ = BodyKind::Dynamic;
    float mass_ = 1.0f;
    float gravityFactor_ = 0.0f;
    float damping_ = 0.0f;
    bool lockRotation_ = false;
    bool massDirty_ = false;
    glm::vec2 velocity_{0.0f};  // kept while outside the world
    float spin_ = 0.0f;
    std::optional<glm::vec2> moveTarget_;
    std::optional<float> rotationTarget_;
    glm::vec2 savedVelocity_{0.0f};
    float savedAngular_ = 0.0f;
    glm::vec2 syncedPosition_{0.0f};  // pose last exchanged with the placement
    float syncedAngle_ = 0.0f;        // radians
    // World placement read at the start of the current step, shared with the
    // colliders on the same object.
    glm::mat2 stepLinear_{1.0f};
    glm::vec3 stepPosition_{0.0f};
};

}  // namespace engine
