#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/scene/PlayerLoop.h"

namespace engine {

class Runtime;

// The audio layer of a runtime: once a frame (at the end of the frame) every
// active, enabled audio source moves on by the frame's unscaled time at the
// output rate, mixed into the backend when it wants samples.
class AudioSystem {
public:
    static constexpr int kOutputRate = 48000;

    // The null backend unless another is given.
    explicit AudioSystem(Runtime& runtime, std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem* currentOrNull();

    AudioBackend& backend() { return *backend_; }
    // Advances and mixes `frames` output frames now (the per-frame step calls it).
    void advance(size_t frames);
    // The last mixed block, interleaved stereo (empty for backends without samples).
    const std::vector<float>& lastMix() const { return mix_; }

private:
    void step();

    Runtime& runtime_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<float> mix_;
    double pendingFrames_ = 0.0;
    PlayerLoop::SystemId system_;
    AudioSystem* previous_;
};

// Registers the audio components and assets with the type registry (idempotent).
void registerAudioTypes();

}  // namespace engine
