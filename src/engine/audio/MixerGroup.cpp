/*
 * Holds one group's decibel volume and multiplies it up the parent chain into a linear gain.
 */
#include "engine/audio/MixerGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

MixerGroup::MixerGroup(Mixer& mixer, std::string path, MixerGroup* parent)
    : Object(path.substr(path.rfind('/') + 1)),
      mixer_(&mixer),
      path_(std::move(path)),
      parent_(parent) {}

void MixerGroup::setVolumeDb(float db) {
    // NaN would pass through clamp, so it becomes 0 dB.
    volumeDb_ = std::isnan(db) ? 0.0f : std::clamp(db, kSilentDb, kMaxDb);
}

float MixerGroup::gain() const {
    float gain = 1.0f;
    for (const MixerGroup* g = this; g; g = g->parent_) {
        if (g->volumeDb_ <= kSilentDb) return 0.0f;
        // -20 dB is a factor of 0.1, so a -20 group under a -20 parent gives 0.01.
        gain *= std::pow(10.0f, g->volumeDb_ / 20.0f);
    }
    return gain;
}

}  // namespace engine
