/*
 * Exposes the colliders, the rigid body and the pick box to the type registry as named properties.
 * Each property pairs a getter with a setter that goes through the component's own methods, so
 * their checks and updates apply to generic writes as well. Scalars and vectors convert directly,
 * while polygon paths pass through two helpers that turn them into lists and back.
 * registerPhysicsTypes is the single entry point and runs the collider group, then the body group,
 * at most once per process.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

// Both "points" and "paths" convert through this helper, so a path has the same list form in
// either property.
Value pathValue(const physics::Path& path) {
    return ValueTraits<physics::Path>::to(path);
}

// Inverse of pathValue; the setters of "points" and "paths" rely on the two using the same traits.
physics::Path pathFrom(const Value& value) {
    return ValueTraits<physics::Path>::from(value);
}

// Collider is added before BoxCollider and PolygonCollider, which name it as their base.
void registerColliders(TypeRegistry& registry) {
    registry.add<Collider>("Collider", "SwitchableComponent")
        .property(
            "isTrigger", ValueType::Bool, [](const Collider& c) { return c.isTrigger(); },
            [](Collider& c, const Value& v) { c.setTrigger(v.toBool()); })
        .property(
            "offset", ValueType::Vec2, [](const Collider& c) { return c.offset(); },
            [](Collider& c, const Value& v) { c.setOffset(v.get<glm::vec2>()); });
    registry.add<BoxCollider>("BoxCollider", "Collider")
        .property(
            "size", ValueType::Vec2, [](const BoxCollider& c) { return c.size(); },
            [](BoxCollider& c, const Value& v) { c.setSize(v.get<glm::vec2>()); });
    // The builder stays in a variable because the element types have to be set on the field info
    // between the property calls.
    auto polygon = registry.add<PolygonCollider>("PolygonCollider", "Collider");
    // Reads the first path and writes path 0 only. On a collider with three paths, setting
    // "points" leaves the second and third as they were.
    polygon.property(
        "points", ValueType::List, [](const PolygonCollider& c) { return pathValue(c.points()); },
        [](PolygonCollider& c, const Value& v) { c.setPoints(pathFrom(v)); });
    // fields.back() is the field added last, so this must run right after "points" is added; one
    // property later it would mark "paths" instead.
    polygon.info().fields.back().elementType = ValueType::Vec2;
    polygon.property(
        "paths", ValueType::List,
        [](const PolygonCollider& c) {
            // Builds a list of lists: two square paths give two entries with four Vec2 values
            // each.
            Value::List list;
            for (const auto& path : c.paths())
                list.push_back(pathValue(path));
            return list;
        },
        [](PolygonCollider& c, const Value& v) {
            // The full set is converted before the collider is touched, so setPaths checks and
            // replaces the paths in one go. An empty list leaves the collider without paths.
            std::vector<physics::Path> paths;
            for (const Value& path : v.toList())
                paths.push_back(pathFrom(path));
            c.setPaths(std::move(paths));
        });
    // "paths" nests two levels, so the element type is List and the nested element type carries
    // the Vec2.
    polygon.info().fields.back().elementType = ValueType::List;
    polygon.info().fields.back().nestedElementType = ValueType::Vec2;
}

void registerBodies(TypeRegistry& registry) {
    // "kind" and "kinematic" write the same underlying value, so the later write wins. Writing
    // false to "kinematic" makes even a Static body Dynamic.
    registry.add<RigidBody>("RigidBody", "Component")
        .property(
            "kind", ValueType::Int, [](const RigidBody& b) { return static_cast<int>(b.kind()); },
            [](RigidBody& b, const Value& v) {
                // Only 0, 1 and 2 match a BodyKind. Other numbers, such as -1 or 3, are ignored
                // without an error and the body keeps its kind.
                int type = v.toInt();
                if (type >= 0 && type <= 2) b.setKind(static_cast<BodyKind>(type));
            })
        .property(
            "kinematic", ValueType::Bool, [](const RigidBody& b) { return b.kinematic(); },
            [](RigidBody& b, const Value& v) { b.setKinematic(v.toBool()); })
        .property(
            "mass", ValueType::Float, [](const RigidBody& b) { return b.mass(); },
            [](RigidBody& b, const Value& v) { b.setMass(v.toFloat()); })
        .property(
            "gravityFactor", ValueType::Float, [](const RigidBody& b) { return b.gravityFactor(); },
            [](RigidBody& b, const Value& v) { b.setGravityFactor(v.toFloat()); })
        .property(
            "lockRotation", ValueType::Bool, [](const RigidBody& b) { return b.lockRotation(); },
            [](RigidBody& b, const Value& v) { b.setLockRotation(v.toBool()); })
        .property(
            "damping", ValueType::Float, [](const RigidBody& b) { return b.damping(); },
            [](RigidBody& b, const Value& v) { b.setDamping(v.toFloat()); })
        .property(
            "velocity", ValueType::Vec2, [](const RigidBody& b) { return b.velocity(); },
            [](RigidBody& b, const Value& v) { b.setVelocity(v.get<glm::vec2>()); })
        .property(
            "spin", ValueType::Float, [](const RigidBody& b) { return b.spin(); },
            [](RigidBody& b, const Value& v) { b.setSpin(v.toFloat()); })
        .property(
            "position", ValueType::Vec2, [](const RigidBody& b) { return b.position(); }, nullptr)
        .property(
            "rotation", ValueType::Float, [](const RigidBody& b) { return b.rotation(); }, nullptr);
    // PickBox is not a Collider, so it registers its own "isTrigger" and uses Vec3 for its center
    // and size.
    registry.add<PickBox>("PickBox", "SwitchableComponent")
        .property(
            "center", ValueType::Vec3, [](const PickBox& c) { return c.center(); },
            [](PickBox& c, const Value& v) { c.setCenter(v.get<glm::vec3>()); })
        .property(
            "size", ValueType::Vec3, [](const PickBox& c) { return c.size(); },
            [](PickBox& c, const Value& v) { c.setSize(v.get<glm::vec3>()); })
        .property(
            "isTrigger", ValueType::Bool, [](const PickBox& c) { return c.isTrigger(); },
            [](PickBox& c, const Value& v) { c.setTrigger(v.toBool()); });
}

}  // namespace

void registerPhysicsTypes() {
    static bool registered = false;
    if (registered) return;
    // Set before the work starts, so a second call returns without adding the types again.
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registerColliders(registry);
    registerBodies(registry);
}

}  // namespace engine
