#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

Value pathValue(const physics::Path2D& path) {
    return ValueTraits<physics::Path2D>::to(path);
}

physics::Path2D pathFrom(const Value& value) {
    return ValueTraits<physics::Path2D>::from(value);
}

void registerColliders(TypeRegistry& registry) {
    registry.add<Collider2D>("Collider2D", "Behaviour")
        .property(
            "isTrigger", ValueType::Bool, [](const Collider2D& c) { return c.isTrigger(); },
            [](Collider2D& c, const Value& v) { c.setTrigger(v.toBool()); })
        .property(
            "offset", ValueType::Vec2, [](const Collider2D& c) { return c.offset(); },
            [](Collider2D& c, const Value& v) { c.setOffset(v.get<glm::vec2>()); });
    registry.add<BoxCollider2D>("BoxCollider2D", "Collider2D")
        .property(
            "size", ValueType::Vec2, [](const BoxCollider2D& c) { return c.size(); },
            [](BoxCollider2D& c, const Value& v) { c.setSize(v.get<glm::vec2>()); });
    auto polygon = registry.add<PolygonCollider2D>("PolygonCollider2D", "Collider2D");
    polygon.property(
        "points", ValueType::List, [](const PolygonCollider2D& c) { return pathValue(c.points()); },
        [](PolygonCollider2D& c, const Value& v) { c.setPoints(pathFrom(v)); });
    polygon.info().fields.back().elementType = ValueType::Vec2;
    polygon.property(
        "paths", ValueType::List,
        [](const PolygonCollider2D& c) {
            Value::List list;
            for (const auto& path : c.paths())
                list.push_back(pathValue(path));
            return list;
        },
        [](PolygonCollider2D& c, const Value& v) {
            std::vector<physics::Path2D> paths;
            for (const Value& path : v.toList())
                paths.push_back(pathFrom(path));
            c.setPaths(std::move(paths));
        });
    polygon.info().fields.back().elementType = ValueType::List;
    polygon.info().fields.back().nestedElementType = ValueType::Vec2;
}

void registerBodies(TypeRegistry& registry) {
    registry.add<Rigidbody2D>("Rigidbody2D", "Component")
        .property(
            "bodyType", ValueType::Int,
            [](const Rigidbody2D& b) { return static_cast<int>(b.bodyType()); },
            [](Rigidbody2D& b, const Value& v) {
                int type = v.toInt();
                if (type >= 0 && type <= 2) b.setBodyType(static_cast<RigidbodyType2D>(type));
            })
        .property(
            "isKinematic", ValueType::Bool, [](const Rigidbody2D& b) { return b.isKinematic(); },
            [](Rigidbody2D& b, const Value& v) { b.setIsKinematic(v.toBool()); })
        .property(
            "mass", ValueType::Float, [](const Rigidbody2D& b) { return b.mass(); },
            [](Rigidbody2D& b, const Value& v) { b.setMass(v.toFloat()); })
        .property(
            "gravityScale", ValueType::Float, [](const Rigidbody2D& b) { return b.gravityScale(); },
            [](Rigidbody2D& b, const Value& v) { b.setGravityScale(v.toFloat()); })
        .property(
            "freezeRotation", ValueType::Bool,
            [](const Rigidbody2D& b) { return b.freezeRotation(); },
            [](Rigidbody2D& b, const Value& v) { b.setFreezeRotation(v.toBool()); })
        .property(
            "drag", ValueType::Float, [](const Rigidbody2D& b) { return b.linearDrag(); },
            [](Rigidbody2D& b, const Value& v) { b.setLinearDrag(v.toFloat()); })
        .property(
            "velocity", ValueType::Vec2, [](const Rigidbody2D& b) { return b.velocity(); },
            [](Rigidbody2D& b, const Value& v) { b.setVelocity(v.get<glm::vec2>()); })
        .property(
            "angularVelocity", ValueType::Float,
            [](const Rigidbody2D& b) { return b.angularVelocity(); },
            [](Rigidbody2D& b, const Value& v) { b.setAngularVelocity(v.toFloat()); })
        .property(
            "position", ValueType::Vec2, [](const Rigidbody2D& b) { return b.position(); }, nullptr)
        .property(
            "rotation", ValueType::Float, [](const Rigidbody2D& b) { return b.rotation(); },
            nullptr);
    registry.add<BoxCollider>("BoxCollider", "Behaviour")
        .property(
            "center", ValueType::Vec3, [](const BoxCollider& c) { return c.center(); },
            [](BoxCollider& c, const Value& v) { c.setCenter(v.get<glm::vec3>()); })
        .property(
            "size", ValueType::Vec3, [](const BoxCollider& c) { return c.size(); },
            [](BoxCollider& c, const Value& v) { c.setSize(v.get<glm::vec3>()); })
        .property(
            "isTrigger", ValueType::Bool, [](const BoxCollider& c) { return c.isTrigger(); },
            [](BoxCollider& c, const Value& v) { c.setTrigger(v.toBool()); });
}

}  // namespace

void registerPhysicsTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registerColliders(registry);
    registerBodies(registry);
}

}  // namespace engine
