#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the animation layer: Animator and ParticleEmitter.
// Binds after the engine basics.
class AnimBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
