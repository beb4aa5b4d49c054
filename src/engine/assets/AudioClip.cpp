/*
 * Wraps a sound as an asset owned by the AssetStore and drops its data on destruction.
 */
#include "engine/assets/AudioClip.h"

namespace engine {

AudioClip::AudioClip(Sound sound, std::string name)
    : Asset(std::move(name)), sound_(std::move(sound)) {}

Ref<AudioClip> AudioClip::create(Sound sound, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<AudioClip>(std::move(sound), std::move(name)));
}

double AudioClip::length() const {
    // Guards the division; 22050 frames at a frequency of 44100 give 0.5.
    return sound_.frequency > 0 ? static_cast<double>(sound_.frames()) / sound_.frequency : 0.0;
}

void AudioClip::destroyNow() {
    sound_ = Sound();
    Asset::destroyNow();
}

}  // namespace engine
