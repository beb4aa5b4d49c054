#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/assets/SoundClip.h"
#include "engine/audio/MixerGroup.h"
#include "engine/audio/SoundStream.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

// Plays a clip (and one-shots on top of it) on the current audio system.
// Play state and time advance with the audio clock each frame, whatever the
// output backend; only mixing backends turn them into samples.
class SoundSource : public SwitchableComponent {
public:
    Ref<SoundClip> clip;
    bool loop = false;
    bool mute = false;
    bool autoPlay = true;
    float volume = 1.0f;
    float pitch = 1.0f;
    Ref<MixerGroup> group;
    // Sound made as it plays (a video's), mixed while the source plays and
    // is not paused; it runs at the output rate whatever the pitch.
    std::shared_ptr<SoundStream> stream;

    void play();
    void stop();
    void pause();
    void resume();
    // The clip or a one-shot is sounding (not paused).
    bool playing() const;
    bool isPaused() const { return paused_; }

    // Seconds into the clip.
    float position() const;
    void setPosition(float seconds);

    // Plays `clip` once over whatever plays, at volume × volumeScale.
    void playOnce(Ref<SoundClip> clip, float volumeScale = 1.0f);
    size_t oneShotCount() const { return oneShots_.size(); }

    // volume × group gain, 0 when muted.
    float outputGain() const;

    // Moves every voice on by `frames` output frames at `rate` Hz, adding
    // their samples to `stereo` (interleaved left/right) when it is not empty.
    void advance(int rate, size_t frames, std::span<float> stereo);

    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }
    RosterKind rosterKind() const final { return RosterKind::SoundSources; }

private:
    struct Voice {
        Ref<SoundClip> clip;
        double position = 0.0;  // in clip frames
        float volumeScale = 1.0f;
        bool loop = false;
    };

    // False once the voice has run off its clip's end.
    bool advanceVoice(Voice& voice, int rate, size_t frames, std::span<float> stereo) const;

    Voice main_;
    bool playing_ = false;
    bool paused_ = false;
    std::vector<Voice> oneShots_;
};

}  // namespace engine
