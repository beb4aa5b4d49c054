#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the audio layer: SoundClip, SoundSource, Mixer
// and MixerGroup. Binds after the engine basics.
class AudioBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
