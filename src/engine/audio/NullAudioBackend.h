#pragma once

#include "engine/audio/AudioBackend.h"

namespace engine {

// Headless output: sources keep their play state and time, nothing sounds.
class NullAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "null"; }
    bool wantsSamples() const override { return false; }
    void submit(std::span<const float>) override {}
};

}  // namespace engine
