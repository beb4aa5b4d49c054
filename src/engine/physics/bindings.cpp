// The script surface of the physics layer. Fields come from the type
// registry, so documents and scripts see the same names.
#include "engine/lua/Lua.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// The contact record script-backed components pass on.
void bindContactRecord(lua::ClassRegistry& classes) {
    // Goes through a lambda because the script gets the object wrapped in a Ref, not as a bare
    // pointer. No setter is passed for either property.
    classes.define<Contact>("Contact")
        .doc("One contact of two colliders, passed to the contact hooks.")
        .property("sceneObject", [](const Contact& c) { return Ref<SceneObject>(c.sceneObject()); })
        .doc("The other scene object.")
        .property("pointCount", &Contact::pointCount)
        .doc("How many contact points there are.");
}

// Collider comes before the two shapes that name it as their base. The names given to describe()
// are matched as strings, so each has to be spelled as in the type registry.
void bindColliders(lua::ClassRegistry& classes) {
    classes.define<Collider>("Collider")
        .doc("A 2D shape that touches other colliders.")
        .base<SwitchableComponent>()
        .registeredFields()
        .describe("isTrigger", "True to report overlaps without pushing.")
        .describe("offset", "Its shape's offset from the object.");
    classes.define<BoxCollider>("BoxCollider")
        .doc("A rectangle collider.")
        .base<Collider>()
        .registeredFields()
        .describe("size", "Its width and height.");
    classes.define<PolygonCollider>("PolygonCollider")
        .doc("A collider of one or more outlines.")
        .base<Collider>()
        .registeredFields()
        .describe("points", "The first outline's points.")
        .describe("paths", "Every outline's points.");
    // Its base is SwitchableComponent, not Collider, so scripts do not see a PickBox as a
    // Collider, although it also has an isTrigger field.
    classes.define<PickBox>("PickBox")
        .doc("A 3D box that screen taps and rays pick.")
        .base<SwitchableComponent>()
        .registeredFields()
        .describe("center", "Its centre relative to the object.")
        .describe("size", "Its size on each axis.")
        .describe("isTrigger", "True to report overlaps only.");
}

void bindBody(lua::ClassRegistry& classes) {
    // The base is plain Component, while the colliders build on SwitchableComponent. Each doc()
    // after a method() belongs to that method, and its list names the parameters in call order.
    classes.define<RigidBody>("RigidBody")
        .doc("Moves its object by 2D physics.")
        .base<Component>()
        .registeredFields()
        .describe("kind",
                  "0 moved by forces, 1 moved by the script (kinematic), 2 does not move (static).")
        .describe("kinematic", "True when moved by the script, not by forces.")
        .describe("mass", "Its mass.")
        .describe("gravityFactor", "How much gravity pulls it (1 normal).")
        .describe("lockRotation", "True to keep it from turning.")
        .describe("damping", "How fast its speed fades.")
        .describe("velocity", "Its speed in units per second.")
        .describe("spin", "Its turning speed in degrees per second.")
        .describe("position", "Its position in the physics world.")
        .describe("rotation", "Its angle in degrees.")
        .method("MoveTo", &RigidBody::moveTo)
        .doc("Moves it to a position during the next step.", {"position"})
        .method("TurnTo", &RigidBody::turnTo)
        .doc("Turns it to an angle in degrees during the next step.", {"degrees"});
}

void bindWorld(lua::ClassRegistry& classes) {
    // An empty type that only gives define() something distinct to register "Physics" under;
    // everything on it is static, so no instance is needed.
    struct WorldFacade {};
    // The lambdas ask for Physics::current() on each access instead of capturing a world at bind
    // time, so scripts reach whichever world is current when they run.
    classes.define<WorldFacade>("Physics")
        .doc("The 2D physics world.")
        .staticProperty(
            "gravity", [] { return Physics::current().gravity(); },
            [](glm::vec2 gravity) { Physics::current().setGravity(gravity); })
        .doc("The pull on every body.")
        .staticFunction(
            "ColliderAt",
            [](glm::vec2 point) { return Ref<Collider>(Physics::current().colliderAt(point)); })
        .doc("A collider that holds the point, or nil.", {"point"});
}

}  // namespace

void PhysicsBindings::bind(lua::State& state) {
    // Has to come first: the registeredFields() calls in the functions below take their fields
    // from the type registry, which this fills with the physics types.
    registerPhysicsTypes();
    lua::ClassRegistry& classes = state.classes();
    bindColliders(classes);
    bindBody(classes);
    bindWorld(classes);
}

// Kept apart from bind(), which does not register Contact: a state whose scripts are handed
// contacts needs this call as well.
void PhysicsBindings::bindContact(lua::State& state) {
    bindContactRecord(state.classes());
}

}  // namespace engine
