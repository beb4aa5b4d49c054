/*
 * Moves the sound sources on at the end of each frame and hands the mixed samples to a backend.
 * The constructor registers step with the runtime's loop; step turns elapsed time into whole
 * sample frames, and advance lets the running sources play into mix_. Without a backend, a
 * NullAudioBackend takes its place.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Mixer.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SoundSource.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

AudioSystem* current = nullptr;

}  // namespace

AudioSystem::AudioSystem(Runtime& runtime, std::unique_ptr<AudioBackend> backend)
    : runtime_(runtime),
      backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()),
      previous_(current) {
    registerAudioTypes();
    system_ = runtime_.loop().addSystem(Stage::EndOfFrame, [this] { step(); });
    current = this;
}

// Puts back the system that was current before, so systems have to be destroyed in reverse order
// of creation. The loop's callback holds this and must be removed with it.
AudioSystem::~AudioSystem() {
    current = previous_;
    runtime_.loop().removeSystem(system_);
}

AudioSystem* AudioSystem::currentOrNull() {
    return current;
}

void AudioSystem::step() {
    // The fraction is carried over so that rounding down loses no time: at 48000 Hz, 0.01001 s is
    // 480.48 frames, of which 480 are played and 0.48 waits for the next step.
    pendingFrames_ += runtime_.frameTime().realDelta() * kOutputRate;
    const double whole = std::floor(pendingFrames_);
    pendingFrames_ -= whole;
    advance(static_cast<size_t>(whole));
}

void AudioSystem::advance(size_t frames) {
    const bool mixing = backend_->wantsSamples();
    // Two floats per frame for stereo. When the backend wants no samples the buffer stays empty,
    // yet the sources are still advanced.
    mix_.assign(mixing ? frames * 2 : 0, 0.0f);
    const std::vector<SoundSource*> sources =
        runtime_.scene().runningInOrder<SoundSource>(RosterKind::SoundSources);
    for (SoundSource* source : sources)
        source->advance(kOutputRate, frames, mix_);
    if (!mixing || frames == 0) return;
    for (float& s : mix_)
        s = std::clamp(s, -1.0f, 1.0f);
    backend_->submit(mix_);
}

void registerAudioTypes() {
    // Every audio system asks; the registry keeps one copy of each field.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registry.add<Mixer>("Mixer", "Object");
    registry.add<MixerGroup>("MixerGroup", "Object").noFactory();
    registry.add<SoundSource>("SoundSource", "SwitchableComponent")
        .field("clip", &SoundSource::clip, "SoundClip")
        .field("loop", &SoundSource::loop)
        .field("mute", &SoundSource::mute)
        .field("autoPlay", &SoundSource::autoPlay)
        .field("volume", &SoundSource::volume)
        .field("pitch", &SoundSource::pitch)
        .field("group", &SoundSource::group, "MixerGroup");
}

}  // namespace engine
