#pragma once

#include <string>

#include "engine/scene/Object.h"

namespace engine {

class Mixer;

// A group of a mixer, named by its path from "Master" ("Master/Music").
// Its volume is in decibels; a group's gain is its own times its parents'.
class MixerGroup : public Object {
public:
    static constexpr float kSilentDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    MixerGroup(Mixer& mixer, std::string path, MixerGroup* parent);

    Mixer& mixer() const { return *mixer_; }
    const std::string& path() const { return path_; }
    MixerGroup* parent() const { return parent_; }

    float volumeDb() const { return volumeDb_; }
    void setVolumeDb(float db);
    // Linear gain through the chain to "Master"; 0 at or below -80 dB anywhere.
    float gain() const;

private:
    Mixer* mixer_;
    std::string path_;
    MixerGroup* parent_;
    float volumeDb_ = 0.0f;
};

}  // namespace engine
