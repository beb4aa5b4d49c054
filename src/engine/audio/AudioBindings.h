#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the audio layer: AudioClip, AudioSource, AudioMixer
// and AudioMixerGroup. Binds after the engine basics.
class AudioBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
