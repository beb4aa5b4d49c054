#pragma once

#include <span>

namespace engine {

// Where mixed audio goes. The system asks first whether samples are wanted
// at all, so a headless backend costs no mixing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual bool wantsSamples() const = 0;
    // Interleaved stereo float frames at the system's output rate.
    virtual void submit(std::span<const float> stereo) = 0;
};

}  // namespace engine
