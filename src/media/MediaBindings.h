#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of sound and video: SoundManager. Binds after the
// audio layer and the core managers.
class MediaBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
