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
};

}  // namespace engine
