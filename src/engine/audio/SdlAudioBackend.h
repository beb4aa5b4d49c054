#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

// Plays mixed frames on the default SDL audio device (48 kHz stereo float),
// queued from the main thread each frame.
class SdlAudioBackend : public AudioBackend {
public:
    // None, with `error` set, when SDL audio is unavailable or was not built.
    static std::unique_ptr<SdlAudioBackend> open(int rate, std::string* error);
    ~SdlAudioBackend() override;

    const char* name() const override { return "sdl"; }
    bool wantsSamples() const override { return true; }
    void submit(std::span<const float> stereo) override;

private:
    SdlAudioBackend(uint32_t device, int rate) : device_(device), rate_(rate) {}

    uint32_t device_;
    int rate_;
};

}  // namespace engine
