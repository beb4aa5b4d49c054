#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The game manager's script surface, and every subsystem's classes at once.
class GameBindings {
public:
    static void bind(engine::lua::State& state);
    // Every bound class of the system and of the engine layers (render,
    // audio, physics, animation); the engine basics are bound before.
    static void bindSystem(engine::lua::State& state);
};

}  // namespace city
