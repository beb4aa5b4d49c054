/*
 * Moves a source's voices through their clips and adds their samples to a stereo block. The main
 * voice is a snapshot taken by play, while one-shots gather beside it until they end; both go
 * through advanceVoice, which works with or without an output buffer. A stream, when set, takes
 * the main voice's place. One pause flag holds all of them.
 */
#include "engine/audio/SoundSource.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SoundSource::play() {
    main_ = {clip, 0.0, 1.0f, loop};
    playing_ = static_cast<bool>(clip) || static_cast<bool>(stream);
    paused_ = false;
}

void SoundSource::stop() {
    playing_ = false;
    paused_ = false;
    main_.position = 0.0;
    oneShots_.clear();
}

void SoundSource::pause() {
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void SoundSource::resume() {
    paused_ = false;
}

bool SoundSource::playing() const {
    return !paused_ && (playing_ || !oneShots_.empty());
}

float SoundSource::position() const {
    if (!main_.clip || main_.clip->sampleRate() <= 0) return 0.0f;
    return static_cast<float>(main_.position / main_.clip->sampleRate());
}

// Before any play it adopts clip as the main voice, but it starts nothing, and play goes back to
// 0.
void SoundSource::setPosition(float seconds) {
    Ref<SoundClip> c = main_.clip ? main_.clip : clip;
    if (!c || c->sampleRate() <= 0) return;
    main_.clip = c;
    main_.position = std::clamp(static_cast<double>(seconds), 0.0, c->seconds()) * c->sampleRate();
}

void SoundSource::playOnce(Ref<SoundClip> shot, float volumeScale) {
    if (!shot) return;
    oneShots_.push_back({std::move(shot), 0.0, volumeScale, false});
    // One flag covers all voices, so a new shot also wakes a paused main voice.
    paused_ = false;
}

float SoundSource::outputGain() const {
    if (mute) return 0.0f;
    const float groupGain = group ? group->gain() : 1.0f;
    return std::max(0.0f, volume) * groupGain;
}

bool SoundSource::advanceVoice(Voice& voice, int rate, size_t frames,
                               std::span<float> stereo) const {
    const SoundClip* c = voice.clip.get();
    if (!c || c->sampleRate() <= 0 || c->samplesPerChannel() == 0) return false;
    const double length = static_cast<double>(c->samplesPerChannel());
    // Clip frames per output frame: a 24000 Hz clip at 48000 Hz and pitch 1 steps 0.5. A negative
    // pitch counts as 0 and holds the position.
    const double step = static_cast<double>(c->sampleRate()) / rate * std::max(0.0f, pitch);
    if (stereo.empty()) {
        voice.position += step * frames;
        if (voice.position < length) return true;
        if (!voice.loop) return false;
        voice.position = std::fmod(voice.position, length);
        return true;
    }
    const float gain = outputGain() * voice.volumeScale;
    const int channels = c->channels();
    const std::vector<float>& samples = c->samples();
    const size_t last = c->samplesPerChannel() - 1;
    for (size_t i = 0; i < frames; ++i) {
        if (voice.position >= length) {
            if (!voice.loop) return false;
            voice.position = std::fmod(voice.position, length);
        }
        const size_t at = static_cast<size_t>(voice.position);
        // The frame to blend towards: a loop's last frame blends into its first, otherwise it
        // repeats itself.
        const size_t next = at < last ? at + 1 : (voice.loop ? 0 : last);
        const float t = static_cast<float>(voice.position - at);
        for (int side = 0; side < 2; ++side) {
            // Mono feeds both sides from channel 0; channels past the second are not heard.
            const int ch = std::min(side, channels - 1);
            const float a = samples[at * channels + ch];
            const float b = samples[next * channels + ch];
            stereo[i * 2 + side] += (a + (b - a) * t) * gain;
        }
        voice.position += step;
    }
    // Reports a voice that ended exactly with the block now, as the path without samples does.
    if (voice.position >= length && !voice.loop) return false;
    return true;
}

void SoundSource::advance(int rate, size_t frames, std::span<float> stereo) {
    if (paused_ || frames == 0) return;
    main_.loop = loop;
    if (playing_ && stream) {
        // What read returns is ignored: a stream that runs short leaves the source playing.
        stream->read(frames, outputGain(), stereo);
    } else if (playing_ && !advanceVoice(main_, rate, frames, stereo)) {
        playing_ = false;
        main_.position = 0.0;
    }
    std::erase_if(oneShots_,
                  [&](Voice& shot) { return !advanceVoice(shot, rate, frames, stereo); });
}

void SoundSource::onEnable() {
    if (autoPlay && clip && !playing_) play();
}

void SoundSource::onDisable() {
    stop();
}

}  // namespace engine
