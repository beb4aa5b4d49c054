/*
 * Runs a Box2D world alongside the scene. Components join through the add calls, and each step
 * first copies placements and queued shapes into Box2D, then simulates, writes moved bodies back
 * and reports touching pairs to the contact tracker, whose hooks run last. Bodies remember the
 * pose last exchanged with their placement, which is how a scripted move is told from a simulated
 * one. Components hold raw Box2D pointers owned by world_, so each removal path clears them as the
 * Box2D objects go.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsLimits.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <stdexcept>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsLimits.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Live worlds, latest last; each belongs to one runtime.
std::vector<Physics*>& liveWorlds() {
    static std::vector<Physics*> worlds;
    return worlds;
}

constexpr float kPoseTolerance = 1e-5f;
constexpr float kMinPieceArea = 1e-6f;

struct Pose {
    glm::vec2 position;
    float angle;  // radians
};

Affine worldAffine(const Placement& placement) {
    const glm::mat4 m = placement.localToWorldMatrix();
    return {glm::mat2(glm::vec2(m[0]), glm::vec2(m[1])), glm::vec2(m[3])};
}

Pose poseOf(const Affine& placement) {
    // The angle is that of the transformed x axis. A mirrored x axis (-1, 0) therefore reads as a
    // half turn, and what rotation cannot express stays in the relative placement baked into the
    // fixtures.
    return {placement.translation, std::atan2(placement.linear[0].y, placement.linear[0].x)};
}

// A placement beyond what Box2D computes with (not finite, or
// astronomically far) leaves its body where it was.
bool usablePose(const Pose& pose) {
    return physics::PhysicsLimits::usable(pose.position) && std::isfinite(pose.angle);
}

bool samePose(const Pose& a, glm::vec2 position, float angle) {
    return std::abs(a.position.x - position.x) <= kPoseTolerance &&
           std::abs(a.position.y - position.y) <= kPoseTolerance &&
           std::abs(a.angle - angle) <= kPoseTolerance;
}

// Collider space to body space, given the body's frame in the world.
Affine relativeTo(const b2Transform& frame, const Affine& world) {
    const glm::mat2 rotation(glm::vec2(frame.q.c, frame.q.s), glm::vec2(-frame.q.s, frame.q.c));
    // The transpose of a pure rotation is its inverse. For a body at (10, 0) turned by 90 degrees,
    // a collider at (10, 2) has offset (0, 2) and ends up at (2, 0) in body space.
    const glm::mat2 inverse = glm::transpose(rotation);
    return {inverse * world.linear,
            inverse * (world.translation - glm::vec2(frame.p.x, frame.p.y))};
}

Collider* colliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider*>(fixture->GetUserData().pointer);
}

// Box2D rejects slivers (and would replace them by a unit box): keep only
// pieces with three distinct corners and some area.
int usableCorners(const std::vector<glm::vec2>& piece, b2Vec2* out) {
    // Matches the distance within which Box2D itself merges polygon corners, so the count made
    // here agrees with what Set() keeps.
    const float weld = 0.5f * b2_linearSlop;
    int count = 0;
    for (glm::vec2 p : piece) {
        // One unusable corner discards the whole piece, since leaving just that corner out would
        // change the shape.
        if (!physics::PhysicsLimits::usable(p)) return 0;
        bool distinct = true;
        for (int i = 0; i < count && distinct; ++i)
            distinct = glm::vec2(out[i].x - p.x, out[i].y - p.y) != glm::vec2(0.0f) &&
                       (out[i].x - p.x) * (out[i].x - p.x) + (out[i].y - p.y) * (out[i].y - p.y) >
                           weld * weld;
        // Writing stops at the size of the caller's fixed array, b2_maxPolygonVertices; further
        // corners are not stored.
        if (distinct && count < b2_maxPolygonVertices) out[count++] = {p.x, p.y};
    }
    if (count < 3) return 0;
    std::vector<glm::vec2> kept;
    for (int i = 0; i < count; ++i)
        kept.push_back({out[i].x, out[i].y});
    // The absolute value accepts both winding directions. Three corners on one line pass the count
    // test but have zero area and are refused here.
    return std::abs(physics::signedArea(kept)) > kMinPieceArea ? count : 0;
}

class AabbCollector : public b2QueryCallback {
public:
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override {
        found.push_back(fixture);
        // Returning true lets the query go on; false would end it at the first fixture.
        return true;
    }
};

bool isUnder(const SceneObject& object, const SceneObject& ancestor) {
    // The walk starts at the object itself, so an object counts as being under itself.
    for (const SceneObject* o = &object; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

template <class List, class T>
void eraseOne(List& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

Physics::Physics(Runtime& runtime)
    : runtime_(runtime), world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))) {
    registerPhysicsTypes();
    liveWorlds().push_back(this);
    // The callbacks capture this, so their ids are kept for the destructor to remove them.
    stepSystem_ = runtime_.loop().addSystem(
        Stage::FixedUpdate, [this] { step(static_cast<float>(runtime_.frameTime().fixedStep())); });
    pointerSystem_ = runtime_.loop().addSystem(Stage::EarlyUpdate, [this] { pollPointer(); });
    // Components enabled before the world existed join now.
    runtime_.scene().forEach(
        [this](SceneObject& object) {
            for (auto* body : object.getComponents<RigidBody>())
                if (body->isRunning() && !body->physics_) addBody(*body);
            for (auto* collider : object.getComponents<Collider>())
                if (collider->isRunning() && !collider->physics_) addCollider(*collider);
            for (auto* box : object.getComponents<PickBox>())
                if (box->isRunning() && !box->physics_) addBox(*box);
            return true;
        },
        false);
}

Physics::~Physics() {
    runtime_.loop().removeSystem(stepSystem_);
    runtime_.loop().removeSystem(pointerSystem_);
    contacts_.clear();
    // These pointers would dangle after world_.reset(). With physics_ null, a collider that
    // outlives the world skips its own removal later.
    for (Collider* collider : colliders_) {
        collider->physics_ = nullptr;
        collider->rigidbody_ = nullptr;
        collider->ownBody_ = nullptr;
        collider->fixtures_.clear();
        collider->dirty_ = false;
    }
    for (RigidBody* body : bodies_) {
        // Read before body_ is cleared and kept in the component, where addBody() takes the
        // starting velocity for another world.
        body->velocity_ = body->velocity();
        body->physics_ = nullptr;
        body->body_ = nullptr;
    }
    for (PickBox* box : boxes_)
        box->physics_ = nullptr;
    world_.reset();
    std::erase(liveWorlds(), this);
}

Physics& Physics::current() {
    // The throwing variant for callers that cannot go on without a world; currentOrNull() reports
    // the same case as nullptr.
    Physics* physics = currentOrNull();
    if (!physics) throw std::logic_error("no 2D physics world is attached to the runtime");
    return *physics;
}

Physics* Physics::currentOrNull() {
    Runtime* runtime = Runtime::currentOrNull();
    auto& worlds = liveWorlds();
    // Searched from the back, so the latest world wins if a runtime has more than one.
    for (auto it = worlds.rbegin(); it != worlds.rend(); ++it)
        if (&(*it)->runtime_ == runtime) return *it;
    return nullptr;
}

glm::vec2 Physics::gravity() const {
    b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}

void Physics::setGravity(glm::vec2 gravity) {
    physics::PhysicsLimits::checked(gravity, "Physics.gravity");
    world_->SetGravity({gravity.x, gravity.y});
}

// ---- membership ----

void Physics::addCollider(Collider& collider) {
    if (collider.physics_) return;
    collider.physics_ = this;
    colliders_.push_back(&collider);
    // No fixture is made yet. The collider is attached by syncColliders() in the next step, when
    // body and placement are looked up.
    markDirty(collider);
}

void Physics::removeCollider(Collider& collider, bool withHooks) {
    if (collider.physics_ != this) return;
    // Handles read null already when called from the destructor; only a
    // handle that dies during the hooks means the collider went meanwhile.
    Ref<Collider> self(collider);
    const bool live = static_cast<bool>(self);
    // Comes before the teardown so that exit hooks can still read the collider's body from
    // attachedRigidbody().
    contacts_.drop(collider, withHooks);
    // An exit hook may have removed (or destroyed) the collider already.
    if ((live && !self) || collider.physics_ != this) return;
    // Fixtures go before their body, because DestroyBody() would free them and leave stale
    // pointers in fixtures_.
    destroyFixtures(collider);
    if (collider.ownBody_) world_->DestroyBody(std::exchange(collider.ownBody_, nullptr));
    // Losing fixtures changes the mass distribution; the flag makes sync() recompute it.
    if (RigidBody* body = std::exchange(collider.rigidbody_, nullptr)) body->massDirty_ = true;
    collider.physics_ = nullptr;
    collider.dirty_ = false;
    eraseOne(colliders_, &collider);
}

void Physics::markDirty(Collider& collider) {
    // The flag saves a second entry while one is waiting. The queue holds handles, so a collider
    // destroyed meanwhile reads as null.
    if (collider.dirty_) return;
    collider.dirty_ = true;
    dirty_.emplace_back(collider);
}

void Physics::addBody(RigidBody& body) {
    if (body.physics_) return;
    Pose pose = poseOf(worldAffine(body.placement()));
    // Box2D needs a finite starting pose, so an unusable placement starts the body at the origin
    // with angle 0.
    if (!usablePose(pose)) pose = {};
    b2BodyDef def;
    def.position = {pose.position.x, pose.position.y};
    def.angle = pose.angle;
    def.linearVelocity = {body.velocity_.x, body.velocity_.y};
    // Dividing by 180/pi turns degrees into the radians Box2D expects: a spin_ of 180 becomes
    // about 3.14 radians per second.
    def.angularVelocity = body.spin_ / 57.29577951308232f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&body);
    body.body_ = world_->CreateBody(&def);
    body.physics_ = this;
    // Recording the starting pose keeps syncBodies() from treating an unchanged placement as a
    // scripted move.
    body.syncedPosition_ = pose.position;
    body.syncedAngle_ = pose.angle;
    bodies_.push_back(&body);
    // Must follow the assignment of body_, without which updateBody() returns at once. It also
    // sets the body type, which the definition above leaves at its default.
    updateBody(body);
    // Colliders on this object and below it may now belong to this body instead of a static or
    // higher one, so they are queued to attach again.
    markBodyColliders(body);
}

void Physics::removeBody(RigidBody& body, bool withHooks) {
    if (body.physics_ != this) return;
    Ref<RigidBody> self(body);
    const bool live = static_cast<bool>(self);  // false when called from the destructor
    // Handles: exit hooks may destroy colliders (or this body) on the way.
    std::vector<Ref<Collider>> attached;
    // Collected first, because hooks in the loop below may change colliders_ while it would be
    // walked.
    for (Collider* collider : colliders_)
        if (collider->rigidbody_ == &body) attached.emplace_back(collider);
    for (auto& handle : attached) {
        if (handle) contacts_.drop(*handle, withHooks);
        // The body was destroyed by a hook, so its members must not be touched again.
        if (live && !self) return;
        Collider* collider = handle.get();
        if (!collider || collider->rigidbody_ != &body) continue;
        destroyFixtures(*collider);
        collider->rigidbody_ = nullptr;
        markDirty(*collider);  // a static body of its own from the next step
    }
    if (!body.body_) return;  // a hook above took it out already
    // Saved while the Box2D body still exists; addBody() restores both values if the body joins
    // again.
    body.velocity_ = body.velocity();
    body.spin_ = body.spin();
    world_->DestroyBody(std::exchange(body.body_, nullptr));
    body.physics_ = nullptr;
    body.moveTarget_.reset();
    body.rotationTarget_.reset();
    eraseOne(bodies_, &body);
}

void Physics::updateBody(RigidBody& body) {
    if (!body.body_) return;
    // Indexed by the integer value of the body kind, so this order must follow the enum's order.
    static constexpr b2BodyType kTypes[] = {b2_dynamicBody, b2_kinematicBody, b2_staticBody};
    b2Body& b = *body.body_;
    // SetType() discards the body's contacts even when the simulation needs no change, so it is
    // called for a real change of kind.
    if (b.GetType() != kTypes[static_cast<int>(body.type_)])
        b.SetType(kTypes[static_cast<int>(body.type_)]);
    b.SetGravityScale(body.gravityFactor_);
    b.SetFixedRotation(body.lockRotation_);
    b.SetLinearDamping(body.damping_);
    // Comes last because changing the type or the rotation lock makes Box2D recompute the mass
    // from density.
    applyMass(body);
}

void Physics::markBodyColliders(RigidBody& body) {
    // Goes by the object hierarchy, not rigidbody_, to reach colliders that are not yet attached
    // to this body.
    for (Collider* collider : colliders_)
        if (isUnder(collider->sceneObject(), body.sceneObject())) markDirty(*collider);
}

// ---- shapes ----

void Physics::destroyFixtures(Collider& collider) {
    for (b2Fixture* fixture : collider.fixtures_)
        fixture->GetBody()->DestroyFixture(fixture);
    collider.fixtures_.clear();
}

void Physics::buildFixtures(Collider& collider, b2Body& body, const Affine& placement) {
    destroyFixtures(collider);
    // syncColliders() compares later placements with this one to decide whether to build again.
    collider.builtPlacement_ = placement;
    for (const auto& outline : collider.convexOutlines()) {
        std::vector<glm::vec2> piece;
        piece.reserve(outline.size());
        // A Box2D body has position and angle but no scale, so scale and shear are baked into the
        // corners here.
        for (glm::vec2 corner : outline)
            piece.push_back(placement.apply(corner));
        b2Vec2 corners[b2_maxPolygonVertices];
        const int count = usableCorners(piece, corners);
        // Unusable pieces are left out one by one; a collider scaled to nothing stays in the world
        // with no fixtures.
        if (count == 0) continue;
        b2PolygonShape shape;
        shape.Set(corners, count);
        b2FixtureDef def;
        def.shape = &shape;
        // Equal density gives mass in proportion to area; applyMass() then scales the total to the
        // mass requested.
        def.density = 1.0f;
        def.friction = 0.4f;
        def.isSensor = collider.trigger_;
        // colliderOf() reads this pointer back when contacts and overlaps are collected.
        def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
        collider.fixtures_.push_back(body.CreateFixture(&def));
    }
}

void Physics::attach(Collider& collider) {
    // The present fixtures may sit on a former body, so they are removed before a new owner is
    // chosen.
    destroyFixtures(collider);
    RigidBody* owner = nullptr;
    // Climbs from the collider's own object and stops at the nearest one with a body in this
    // world. Bodies that have not joined are passed over.
    for (SceneObject* o = &collider.sceneObject(); o && !owner; o = o->parent())
        for (RigidBody* body : o->getComponents<RigidBody>())
            if (body->body_ && body->physics_ == this) owner = body;
    const Affine world = worldAffine(collider.placement());
    if (owner) {
        // A collider under a body needs no static body of its own; attach() destroyed its fixtures
        // above.
        if (collider.ownBody_) world_->DestroyBody(std::exchange(collider.ownBody_, nullptr));
        collider.rigidbody_ = owner;
        buildFixtures(collider, *owner->body_, relativeTo(owner->body_->GetTransform(), world));
        owner->massDirty_ = true;
        return;
    }
    collider.rigidbody_ = nullptr;
    const Pose pose = poseOf(world);
    if (!collider.ownBody_) {
        b2BodyDef def;
        def.type = b2_staticBody;
        collider.ownBody_ = world_->CreateBody(&def);
    }
    // An unusable pose keeps the static body's former transform, and the fixtures are then built
    // relative to that.
    if (usablePose(pose))
        collider.ownBody_->SetTransform({pose.position.x, pose.position.y}, pose.angle);
    buildFixtures(collider, *collider.ownBody_,
                  relativeTo(collider.ownBody_->GetTransform(), world));
}

void Physics::applyMass(RigidBody& body) {
    body.massDirty_ = false;
    // Static and kinematic bodies have no mass in Box2D, so clearing the flag is all they need.
    if (!body.body_ || body.type_ != BodyKind::Dynamic) return;
    // Box2D derives mass from density; scale it to the mass asked for.
    body.body_->ResetMassData();
    b2MassData data;
    body.body_->GetMassData(&data);
    if (data.mass > 0.0f) {
        // Inertia grows linearly with mass: a 2 by 1 box has mass 2 at density 1, so a requested
        // mass of 10 multiplies it by 5.
        data.I *= body.mass_ / data.mass;
    } else {
        // Without fixture mass there is nothing to scale, so the body gets a plain inertia equal
        // to its mass around its origin.
        data.I = body.mass_;
        data.center.SetZero();
    }
    data.mass = body.mass_;
    if (body.lockRotation_) data.I = 0.0f;
    body.body_->SetMassData(&data);
}

// ---- stepping ----

void Physics::sync() {
    // Bodies go first because syncColliders() uses their cached placement and new transform. Mass
    // comes last, as rebuilding fixtures sets massDirty_.
    syncBodies();
    syncColliders();
    for (RigidBody* body : bodies_)
        if (body->massDirty_) applyMass(*body);
}

void Physics::syncBodies() {
    for (RigidBody* body : bodies_) {
        const glm::mat4 m = body->placement().localToWorldMatrix();
        body->stepLinear_ = glm::mat2(glm::vec2(m[0]), glm::vec2(m[1]));
        // The full position is kept because writeBack() needs its z and syncColliders() its xy.
        body->stepPosition_ = glm::vec3(m[3]);
        const Pose pose = poseOf({body->stepLinear_, glm::vec2(body->stepPosition_)});
        // Compared with the pose last exchanged, so a difference means the placement was moved
        // from outside the simulation. Such a move teleports the body.
        if (samePose(pose, body->syncedPosition_, body->syncedAngle_) || !usablePose(pose))
            continue;
        body->body_->SetTransform({pose.position.x, pose.position.y}, pose.angle);
        // SetTransform() does not wake a sleeping body, which would otherwise hang where it was
        // put.
        body->body_->SetAwake(true);
        body->syncedPosition_ = pose.position;
        body->syncedAngle_ = pose.angle;
    }
}

void Physics::syncColliders() {
    std::vector<Ref<Collider>> queued;
    // The swap leaves dirty_ empty, so a collider queued during this loop waits in the new list
    // instead of growing the one being walked.
    queued.swap(dirty_);
    for (auto& handle : queued) {
        Collider* collider = handle.get();
        // An entry can be stale: the collider was destroyed, left this world, or was removed and
        // added again and so queued twice. In the last case the first entry has already cleared
        // dirty_.
        if (!collider || collider->physics_ != this || !collider->dirty_) continue;
        collider->dirty_ = false;
        attach(*collider);
    }
    // Scale, rotation or placement changes reshape the fixtures.
    for (Collider* collider : colliders_) {
        RigidBody* body = collider->rigidbody_;
        // A collider on the body's own object reuses the matrix syncBodies() just read; one on a
        // child object needs its own.
        const Affine world = body && &body->sceneObject() == &collider->sceneObject()
                                 ? Affine{body->stepLinear_, glm::vec2(body->stepPosition_)}
                                 : worldAffine(collider->placement());
        if (body) {
            const Affine placement = relativeTo(body->body_->GetTransform(), world);
            // Moving body and collider together leaves the relative placement unchanged, so
            // fixtures and their contacts survive ordinary motion.
            if (placement.nearlyEquals(collider->builtPlacement_)) continue;
            buildFixtures(*collider, *body->body_, placement);
            body->massDirty_ = true;
            continue;
        }
        if (!collider->ownBody_) continue;
        const Pose pose = poseOf(world);
        const b2Transform& frame = collider->ownBody_->GetTransform();
        if (usablePose(pose) && !samePose(pose, {frame.p.x, frame.p.y}, frame.q.GetAngle()))
            collider->ownBody_->SetTransform({pose.position.x, pose.position.y}, pose.angle);
        // Taken after the transform update, so a plain move or turn is absorbed by the static body
        // and just scale or shear leads to a rebuild.
        const Affine placement = relativeTo(collider->ownBody_->GetTransform(), world);
        if (!placement.nearlyEquals(collider->builtPlacement_))
            buildFixtures(*collider, *collider->ownBody_, placement);
    }
}

void Physics::beginMoves(float seconds) {
    for (RigidBody* body : bodies_) {
        if (!body->moveTarget_ && !body->rotationTarget_) continue;
        b2Body& b = *body->body_;
        // Velocity does not move a static body, so its targets are applied directly and cleared,
        // and finishMoves() then passes it by.
        if (b.GetType() == b2_staticBody) {
            b2Vec2 p = body->moveTarget_ ? b2Vec2(body->moveTarget_->x, body->moveTarget_->y)
                                         : b.GetPosition();
            b.SetTransform(p, body->rotationTarget_.value_or(b.GetAngle()));
            body->moveTarget_.reset();
            body->rotationTarget_.reset();
            continue;
        }
        // The move below borrows the velocity for one step; finishMoves() puts these values back.
        body->savedVelocity_ = {b.GetLinearVelocity().x, b.GetLinearVelocity().y};
        body->savedAngular_ = b.GetAngularVelocity();
        if (body->moveTarget_) {
            // The velocity covers the distance in a single step: 0.5 units in 0.02 seconds needs
            // 25 units per second. Contacts can still stop a dynamic body on the way.
            glm::vec2 delta = *body->moveTarget_ - glm::vec2(b.GetPosition().x, b.GetPosition().y);
            b.SetLinearVelocity({delta.x / seconds, delta.y / seconds});
        }
        if (body->rotationTarget_)
            b.SetAngularVelocity((*body->rotationTarget_ - b.GetAngle()) / seconds);
        b.SetAwake(true);
    }
}

void Physics::finishMoves() {
    for (RigidBody* body : bodies_) {
        // The targets stay set through the step to mark the bodies whose velocity was borrowed.
        if (!body->moveTarget_ && !body->rotationTarget_) continue;
        b2Body& b = *body->body_;
        // A kinematic body lands exactly; a dynamic one where contacts let it.
        if (b.GetType() == b2_kinematicBody) {
            b2Vec2 p = body->moveTarget_ ? b2Vec2(body->moveTarget_->x, body->moveTarget_->y)
                                         : b.GetPosition();
            b.SetTransform(p, body->rotationTarget_.value_or(b.GetAngle()));
        }
        // Restores the velocity from before the move; otherwise the body would fly on at the speed
        // used to reach its target.
        b.SetLinearVelocity({body->savedVelocity_.x, body->savedVelocity_.y});
        b.SetAngularVelocity(body->savedAngular_);
        body->moveTarget_.reset();
        body->rotationTarget_.reset();
    }
}

void Physics::writeBack() {
    for (RigidBody* body : bodies_) {
        const b2Body& b = *body->body_;
        // A static body is not moved by the simulation, so its placement has nothing to receive.
        if (b.GetType() == b2_staticBody) continue;
        const glm::vec2 p(b.GetPosition().x, b.GetPosition().y);
        const float angle = b.GetAngle();
        const Pose synced{body->syncedPosition_, body->syncedAngle_};
        // A resting body leaves its placement untouched, which avoids rounding drift from writing
        // back the same pose.
        if (samePose(synced, p, angle)) continue;
        Placement& moved = body->placement();
        if (std::abs(angle - synced.angle) > 0.0f) {
            // Applies just the change of angle about z, before the existing rotation, so a tilt
            // about other axes survives. From 0.5 to 0.7 radians it turns by 0.2.
            moved.setRotation(glm::angleAxis(angle - synced.angle, glm::vec3(0, 0, 1)) *
                              moved.rotation());
        }
        // z is the placement's own: the one read when this step began.
        moved.setPosition({p.x, p.y, body->stepPosition_.z});
        // Recording what was written lets the next syncBodies() see it as unchanged instead of
        // teleporting the body.
        body->syncedPosition_ = p;
        body->syncedAngle_ = angle;
    }
}

void Physics::step(float seconds) {
    // A zero step would also divide by zero in beginMoves().
    if (seconds <= 0.0f) return;
    sync();
    beginMoves(seconds);
    world_->Step(seconds, kVelocityIterations, kPositionIterations);
    // Must precede writeBack(), so that the placement receives the exact target of a kinematic
    // body.
    finishMoves();
    writeBack();
    contacts_.beginStep();
    collectContacts();
    collectKinematicTriggers();
    // Hooks run here, after Step() and after both collectors have left Box2D's lists, so they can
    // remove colliders and bodies without disturbing a walk in progress.
    contacts_.endStep();
}

void Physics::collectContacts() {
    for (b2Contact* contact = world_->GetContactList(); contact; contact = contact->GetNext()) {
        // Box2D lists a contact as soon as the bounding boxes overlap; IsTouching() tells whether
        // the shapes really meet.
        if (!contact->IsTouching() || !contact->IsEnabled()) continue;
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider* a = colliderOf(fa);
        Collider* b = colliderOf(fb);
        if (!a || !b) continue;
        // Sensors produce no manifold, so a trigger pair is reported without points.
        if (fa->IsSensor() || fb->IsSensor()) {
            contacts_.touch(*a, *b, true, nullptr, 0);
            continue;
        }
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        // The world manifold has no count of its own; entries beyond this one are not valid. Its
        // normal runs from fixture A to B, the direction touch() expects for a and b.
        const int count = contact->GetManifold()->pointCount;
        ContactTracker::Point points[b2_maxManifoldPoints];
        for (int i = 0; i < count; ++i) {
            points[i] = {{manifold.points[i].x, manifold.points[i].y},
                         {manifold.normal.x, manifold.normal.y},
                         manifold.separations[i]};
        }
        contacts_.touch(*a, *b, false, points, count);
    }
}

// Box2D makes no contacts unless one side is dynamic; trigger overlaps of a
// kinematic body with static or kinematic shapes are found here instead.
void Physics::collectKinematicTriggers() {
    AabbCollector query;
    for (RigidBody* body : bodies_) {
        b2Body& b = *body->body_;
        if (b.GetType() != b2_kinematicBody) continue;
        for (b2Fixture* fixture = b.GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            query.found.clear();
            // Polygons have one child, index 0. The stored boxes are enlarged by Box2D, so this
            // finds candidates and b2TestOverlap() below decides.
            world_->QueryAABB(&query, fixture->GetAABB(0));
            for (b2Fixture* other : query.found) {
                b2Body* otherBody = other->GetBody();
                // Pairs with a dynamic body already have a Box2D contact and come from
                // collectContacts().
                if (otherBody == &b || otherBody->GetType() == b2_dynamicBody) continue;
                // Two solid shapes without a dynamic side are not reported; at least one must be a
                // trigger.
                if (!fixture->IsSensor() && !other->IsSensor()) continue;
                if (!b2TestOverlap(fixture->GetShape(), 0, other->GetShape(), 0, b.GetTransform(),
                                   otherBody->GetTransform()))
                    continue;
                Collider* self = colliderOf(fixture);
                Collider* that = colliderOf(other);
                // Two overlapping kinematic bodies find each other from both sides; touch() merges
                // the reports under one key.
                if (self && that && self != that) contacts_.touch(*self, *that, true, nullptr, 0);
            }
        }
    }
}

// ---- point queries ----

std::vector<Collider*> Physics::overlapPointAll(glm::vec2 point) const {
    std::vector<std::pair<float, Collider*>> hits;
    // Tests the colliders' live placements, not the fixtures, so a move made since the last step
    // already counts. The cost grows with the number of colliders.
    for (Collider* collider : colliders_)
        if (collider->colliderAt(point))
            hits.emplace_back(collider->placement().position().z, collider);
    // Lowest z comes first, and the stable sort keeps the order of colliders_ for equal z: depths
    // 3, 1, 1 give the second, the third, then the first.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Collider*> out;
    for (auto& hit : hits)
        out.push_back(hit.second);
    return out;
}

Collider* Physics::colliderAt(glm::vec2 point) const {
    std::vector<Collider*> all = overlapPointAll(point);
    // Picks the hit with the lowest z, or nullptr when no collider contains the point.
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
