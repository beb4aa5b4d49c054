/*
 * Holds a rigid body's settings and mirrors them to its Box2D body while it is part of a physics
 * world. Setters store the value first and then notify the world or the body, so settings made
 * outside the world are kept. Motion getters prefer the live body and fall back to stored values
 * or the placement. Angles are degrees in this interface and radians in Box2D.
 */
#include "engine/physics/RigidBody.h"

#include <box2d/b2_body.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsLimits.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Degrees in one radian: multiply to leave Box2D's units, divide to enter them.
constexpr float kDegrees = 57.29577951308232f;
using Limits = physics::PhysicsLimits;

}  // namespace

RigidBody::~RigidBody() {
    if (physics_) physics_->removeBody(*this, false);
}

void RigidBody::setKind(BodyKind type) {
    type_ = type;
    if (physics_) physics_->updateBody(*this);
}

void RigidBody::setKinematic(bool kinematic) {
    // Passing false selects Dynamic whatever the kind was before, so a Static body does not stay
    // static.
    setKind(kinematic ? BodyKind::Kinematic : BodyKind::Dynamic);
}

void RigidBody::setMass(float mass) {
    // Zero and below stay the smallest mass, as before; Box2D needs more than 0.
    mass = Limits::checked(mass, "RigidBody.mass", -Limits::kMaxMass, Limits::kMaxMass);
    // The check lets negative values through so that they end up here: -5 and 0 both become
    // 0.0001.
    mass_ = mass > 0.0f ? mass : 0.0001f;
    if (physics_) physics_->updateBody(*this);
}

void RigidBody::setGravityFactor(float scale) {
    gravityFactor_ =
        Limits::checked(scale, "RigidBody.gravityFactor", -Limits::kMaxFactor, Limits::kMaxFactor);
    if (physics_) physics_->updateBody(*this);
}

void RigidBody::setLockRotation(bool freeze) {
    lockRotation_ = freeze;
    if (physics_) physics_->updateBody(*this);
}

void RigidBody::setDamping(float drag) {
    // Unlike the gravity factor, damping has a lower bound of zero.
    damping_ = Limits::checked(drag, "RigidBody.damping", 0.0f, Limits::kMaxFactor);
    if (physics_) physics_->updateBody(*this);
}

glm::vec2 RigidBody::velocity() const {
    // The simulation changes the velocity, so the stored copy is used only when there is no body
    // to ask.
    if (!body_) return velocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void RigidBody::setVelocity(glm::vec2 velocity) {
    velocity_ = Limits::checked(velocity, "RigidBody.velocity");
    if (!body_) return;
    body_->SetLinearVelocity({velocity.x, velocity.y});
    // Wakes a sleeping body, which the simulation would otherwise skip.
    body_->SetAwake(true);
}

float RigidBody::spin() const {
    return body_ ? body_->GetAngularVelocity() * kDegrees : spin_;
}

void RigidBody::setSpin(float degreesPerSecond) {
    spin_ = Limits::checked(degreesPerSecond, "RigidBody.spin", -Limits::kMaxFactor,
                            Limits::kMaxFactor);
    if (!body_) return;
    // 90 degrees per second reaches Box2D as about 1.571 radians per second.
    body_->SetAngularVelocity(degreesPerSecond / kDegrees);
    body_->SetAwake(true);
}

glm::vec2 RigidBody::position() const {
    if (!body_) return glm::vec2(placement().position());
    b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float RigidBody::rotation() const {
    if (body_) return body_->GetAngle() * kDegrees;
    // Turns the x axis and measures its angle in the xy plane: a quarter turn about z gives
    // (0,1,0) and so 90. This result stays within -180 to 180, while a body's angle can go on past
    // a full turn.
    glm::vec3 x = placement().rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(x.y, x.x) * kDegrees;
}

void RigidBody::moveTo(glm::vec2 target) {
    // Called for its check alone, so a rejected target changes neither the placement nor the
    // pending move.
    Limits::checked(target, "RigidBody:MoveTo target");
    if (!body_) {
        // Outside the world there is no step to wait for.
        glm::vec3 p = placement().position();
        placement().setPosition({target.x, target.y, p.z});
        return;
    }
    // Only noted here; a second call before the step replaces the first target.
    moveTarget_ = target;
}

void RigidBody::turnTo(float degrees) {
    Limits::checked(degrees, "RigidBody:TurnTo angle", -Limits::kMaxFactor, Limits::kMaxFactor);
    if (!body_) {
        glm::vec3 euler = placement().angles();
        // Outside the world the angle applies at once, and the x and y angles are kept.
        placement().setAngles({euler.x, euler.y, degrees});
        return;
    }
    rotationTarget_ = degrees / kDegrees;
}

void RigidBody::onEnable() {
    // Without a current world the body stays outside, and the accessors keep working on stored
    // values and the placement.
    if (Physics* physics = Physics::currentOrNull()) physics->addBody(*this);
}

void RigidBody::onDisable() {
    if (physics_) physics_->removeBody(*this, true);
}

}  // namespace engine
