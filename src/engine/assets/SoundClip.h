#pragma once

#include "engine/assets/AssetStore.h"
#include "engine/assets/Sound.h"

namespace engine {

// Decoded audio: interleaved float samples with their layout.
class SoundClip : public Asset {
public:
    explicit SoundClip(Sound sound, std::string name = {});
    static Ref<SoundClip> create(Sound sound, std::string name = {});

    int channels() const { return sound_.channels; }
    int sampleRate() const { return sound_.frequency; }
    // Frames: one sample per channel.
    size_t samplesPerChannel() const { return sound_.frames(); }
    double seconds() const;
    const std::vector<float>& samples() const { return sound_.samples; }

protected:
    void teardown() override;

private:
    Sound sound_;
};

}  // namespace engine
