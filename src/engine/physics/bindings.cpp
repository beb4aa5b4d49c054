// The script surface of the physics layer. Fields come from the type
// registry, so documents and scripts see the same names.
#include "engine/lua/Lua.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {

void bindColliders(lua::ClassRegistry& classes) {
    classes.define<Collider2D>("Collider2D").base<Behaviour>().registeredFields();
    classes.define<BoxCollider2D>("BoxCollider2D").base<Collider2D>().registeredFields();
    classes.define<PolygonCollider2D>("PolygonCollider2D").base<Collider2D>().registeredFields();
    classes.define<BoxCollider>("BoxCollider").base<Behaviour>().registeredFields();
}

void bindBody(lua::ClassRegistry& classes) {
    classes.define<Rigidbody2D>("Rigidbody2D")
        .base<Component>()
        .registeredFields()
        .method("MovePosition", &Rigidbody2D::movePosition)
        .method("MoveRotation", &Rigidbody2D::moveRotation);
}

void bindWorld(lua::ClassRegistry& classes) {
    struct WorldFacade {};
    classes.define<WorldFacade>("Physics2D")
        .staticProperty(
            "gravity", [] { return Physics2D::current().gravity(); },
            [](glm::vec2 gravity) { Physics2D::current().setGravity(gravity); })
        .staticFunction("OverlapPoint", [](glm::vec2 point) {
            return Ref<Collider2D>(Physics2D::current().overlapPoint(point));
        });
}

}  // namespace

void PhysicsBindings::bind(lua::State& state) {
    registerPhysicsTypes();
    lua::ClassRegistry& classes = state.classes();
    bindColliders(classes);
    bindBody(classes);
    bindWorld(classes);
}

}  // namespace engine
