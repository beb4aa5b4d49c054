#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the physics layer: RigidBody, the 2D colliders,
// PickBox and Physics's point tests. Binds after the engine basics.
class PhysicsBindings {
public:
    static void bind(lua::State& state);
    // Contact, the record the contact hooks of script-backed components get;
    // the script layer binds it with its own classes, before the rest of physics.
    static void bindContact(lua::State& state);
};

}  // namespace engine
