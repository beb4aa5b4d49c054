/*
 * Component side of a 2D rigid body: it keeps the configured values and passes changes on to
 * Physics2D and the Box2D body when they are attached. Enabling hands the component to the current
 * Physics2D, and disabling or destroying it takes it out again. With no body, reads come from the
 * stored fields or the transform, and move requests act on the transform directly. With a body,
 * reads are live and moves are stored as targets. Callers work in degrees, Box2D in radians.
 */
#include "engine/physics/Rigidbody2D.h"

#include <box2d/b2_body.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsLimits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// 180 divided by pi, used in both directions between the two angle units.
constexpr float kDegrees = 57.29577951308232f;
using Limits = physics::PhysicsLimits;

}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (physics_) physics_->removeBody(*this, false);
}

// The new type is stored before updateBody is called, so the world sees the current value.
// Detached, storing it is all that happens.
void Rigidbody2D::setBodyType(RigidbodyType2D type) {
    type_ = type;
    if (physics_) physics_->updateBody(*this);
}

void Rigidbody2D::setIsKinematic(bool kinematic) {
    // Shares the body type with setBodyType, so clearing the flag on a Static body makes it
    // Dynamic.
    setBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

void Rigidbody2D::setMass(float mass) {
    // Zero and below stay the smallest mass, as before; Box2D needs more than 0.
    mass = Limits::checked(mass, "Rigidbody2D.mass", -Limits::kMaxMass, Limits::kMaxMass);
    // Replaces zero and negative masses, so mass_ stays above zero: 2 is kept, -2 becomes 0.0001.
    mass_ = mass > 0.0f ? mass : 0.0001f;
    if (physics_) physics_->updateBody(*this);
}

void Rigidbody2D::setGravityScale(float scale) {
    // Negative scales are allowed down to -kMaxFactor, which makes gravity push the body the other
    // way.
    gravityScale_ =
        Limits::checked(scale, "Rigidbody2D.gravityScale", -Limits::kMaxFactor, Limits::kMaxFactor);
    if (physics_) physics_->updateBody(*this);
}

void Rigidbody2D::setFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (physics_) physics_->updateBody(*this);
}

void Rigidbody2D::setLinearDrag(float drag) {
    // The range starts at zero, as negative drag would speed the body up.
    linearDrag_ = Limits::checked(drag, "Rigidbody2D.drag", 0.0f, Limits::kMaxFactor);
    if (physics_) physics_->updateBody(*this);
}

glm::vec2 Rigidbody2D::velocity() const {
    if (!body_) return velocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(glm::vec2 velocity) {
    // The check comes before the assignment, so a throw leaves both the stored velocity and the
    // body as they were.
    velocity_ = Limits::checked(velocity, "Rigidbody2D.velocity");
    if (!body_) return;
    body_->SetLinearVelocity({velocity.x, velocity.y});
    // Without this a body at rest could stay asleep and not be simulated.
    body_->SetAwake(true);
}

float Rigidbody2D::angularVelocity() const {
    // The live value is in radians per second, the stored one already in degrees, so only the
    // first is converted.
    return body_ ? body_->GetAngularVelocity() * kDegrees : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = Limits::checked(degreesPerSecond, "Rigidbody2D.angularVelocity",
                                       -Limits::kMaxFactor, Limits::kMaxFactor);
    if (!body_) return;
    body_->SetAngularVelocity(degreesPerSecond / kDegrees);
    body_->SetAwake(true);
}

glm::vec2 Rigidbody2D::position() const {
    // Drops the transform's z, since the body lives in the plane.
    if (!body_) return glm::vec2(transform().position());
    b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (body_) return body_->GetAngle() * kDegrees;
    // Takes the heading of the rotated x axis, so a transform turned by 270 degrees about z reads
    // as -90.
    glm::vec3 x = transform().rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(x.y, x.x) * kDegrees;
}

void Rigidbody2D::movePosition(glm::vec2 target) {
    Limits::checked(target, "Rigidbody2D:MovePosition target");
    if (!body_) {
        // Outside the world there is no step to wait for.
        glm::vec3 p = transform().position();
        // Keeps the object's depth: moving from (0,0,5) to (2,3) ends at (2,3,5).
        transform().setPosition({target.x, target.y, p.z});
        return;
    }
    // The body does not move yet, so position() still returns the old place right after this call.
    moveTarget_ = target;
}

void Rigidbody2D::moveRotation(float degrees) {
    Limits::checked(degrees, "Rigidbody2D:MoveRotation angle", -Limits::kMaxFactor,
                    Limits::kMaxFactor);
    if (!body_) {
        glm::vec3 euler = transform().eulerAngles();
        transform().setEulerAngles({euler.x, euler.y, degrees});
        return;
    }
    // Stored in radians, ready for Box2D: 180 degrees becomes about 3.1416.
    rotationTarget_ = degrees / kDegrees;
}

void Rigidbody2D::onEnable() {
    // With no current Physics2D nothing is attached, and the component goes on using its own
    // values.
    if (Physics2D* physics = Physics2D::currentOrNull()) physics->addBody(*this);
}

void Rigidbody2D::onDisable() {
    // physics_ is null when the body never joined a world, and then there is nothing to leave.
    if (physics_) physics_->removeBody(*this, true);
}

}  // namespace engine
