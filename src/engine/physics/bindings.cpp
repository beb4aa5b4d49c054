// The script surface of the physics layer. Fields come from the type
// registry, so documents and scripts see the same names.
#include "engine/lua/Lua.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/RigidBody.h"

namespace engine {
namespace {

void bindColliders(lua::ClassRegistry& classes) {
    classes.define<Collider>("Collider").base<SwitchableComponent>().registeredFields();
    classes.define<BoxCollider>("BoxCollider").base<Collider>().registeredFields();
    classes.define<PolygonCollider>("PolygonCollider").base<Collider>().registeredFields();
    classes.define<PickBox>("PickBox").base<SwitchableComponent>().registeredFields();
}

void bindBody(lua::ClassRegistry& classes) {
    classes.define<RigidBody>("RigidBody")
        .base<Component>()
        .registeredFields()
        .method("MoveTo", &RigidBody::moveTo)
        .method("TurnTo", &RigidBody::turnTo);
}

void bindWorld(lua::ClassRegistry& classes) {
    struct WorldFacade {};
    classes.define<WorldFacade>("Physics")
        .staticProperty(
            "gravity", [] { return Physics::current().gravity(); },
            [](glm::vec2 gravity) { Physics::current().setGravity(gravity); })
        .staticFunction("ColliderAt", [](glm::vec2 point) {
            return Ref<Collider>(Physics::current().colliderAt(point));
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
