#pragma once

#include <span>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace city::test {

// An audio backend that keeps the last block it was given, so a test can
// measure the mix.
class CaptureBackend : public engine::AudioBackend {
public:
    const char* name() const override { return "capture"; }
    bool wantsSamples() const override { return true; }
    void submit(std::span<const float> stereo) override {
        last.assign(stereo.begin(), stereo.end());
    }
    std::vector<float> last;
};

}  // namespace city::test
