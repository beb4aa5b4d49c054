/*
 * Keeps a group's volume in decibels and turns it, together with its ancestors' volumes, into one
 * linear factor.
 */
#include "engine/audio/AudioMixerGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Without a slash in the path, npos + 1 wraps to 0 and the whole path becomes the name.
AudioMixerGroup::AudioMixerGroup(AudioMixer& mixer, std::string path, AudioMixerGroup* parent)
    : Object(path.substr(path.rfind('/') + 1)),
      mixer_(&mixer),
      path_(std::move(path)),
      parent_(parent) {}

void AudioMixerGroup::setVolumeDb(float db) {
    // NaN is caught first because clamp would let it through.
    volumeDb_ = std::isnan(db) ? 0.0f : std::clamp(db, kSilentDb, kMaxDb);
}

float AudioMixerGroup::gain() const {
    float gain = 1.0f;
    for (const AudioMixerGroup* g = this; g; g = g->parent_) {
        // Factors multiply up the parents, 0.5 under 0.5 giving 0.25; a silent group gives exactly
        // 0, which the power formula never reaches.
        if (g->volumeDb_ <= kSilentDb) return 0.0f;
        gain *= std::pow(10.0f, g->volumeDb_ / 20.0f);
    }
    return gain;
}

}  // namespace engine
