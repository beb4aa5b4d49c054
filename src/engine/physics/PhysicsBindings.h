#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the physics layer: Rigidbody2D, the 2D colliders,
// BoxCollider and Physics2D's point tests. Binds after the engine basics.
class PhysicsBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
