/*
 * Wraps decoded audio as an asset owned through the AssetStore.
 */
#include "engine/assets/SoundClip.h"

namespace engine {

SoundClip::SoundClip(Sound sound, std::string name)
    : Asset(std::move(name)), sound_(std::move(sound)) {}

Ref<SoundClip> SoundClip::create(Sound sound, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<SoundClip>(std::move(sound), std::move(name)));
}

double SoundClip::seconds() const {
    // 44100 frames at 22050 per second give 2.0; a clip without a rate gives 0 instead of dividing
    // by zero.
    return sound_.frequency > 0 ? static_cast<double>(sound_.frames()) / sound_.frequency : 0.0;
}

void SoundClip::teardown() {
    // Drops the samples, so the clip reads as empty from here on.
    sound_ = Sound();
    Asset::teardown();
}

}  // namespace engine
