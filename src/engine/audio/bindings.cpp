// The script surface of the audio layer.
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioBindings.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundSource.h"
#include "engine/lua/Lua.h"

namespace engine {
namespace {

void bindClip(lua::ClassRegistry& classes) {
    const bool fresh = classes.find(typeid(SoundClip)) == nullptr;
    auto clip = classes.define<SoundClip>("SoundClip");
    if (fresh) clip.base<Object>();
    clip.property("seconds", [](const SoundClip& c) { return static_cast<float>(c.seconds()); })
        .property("sampleRate", &SoundClip::sampleRate)
        .property("channels", &SoundClip::channels);
}

void bindMixer(lua::ClassRegistry& classes) {
    classes.define<MixerGroup>("MixerGroup")
        .base<Object>()
        .property("mixer", [](const MixerGroup& g) { return Ref<Mixer>(&g.mixer()); });
    classes.define<Mixer>("Mixer")
        .base<Object>()
        .method("FindGroups",
                [](const Mixer& m, const std::string& subPath) { return m.findGroups(subPath); })
        .method("SetParameter", [](Mixer& m, const std::string& name,
                                   float db) { return m.setParameter(name, db); })
        .method("GetParameter",
                [](const Mixer& m, const std::string& name) { return m.getParameter(name); })
        .method("ResetParameter",
                [](Mixer& m, const std::string& name) { return m.resetParameter(name); });
}

void bindSource(lua::ClassRegistry& classes) {
    classes.define<SoundSource>("SoundSource")
        .base<SwitchableComponent>()
        .property(
            "clip", [](const SoundSource& s) { return s.clip; },
            [](SoundSource& s, SoundClip* c) { s.clip = Ref<SoundClip>(c); })
        .property(
            "loop", [](const SoundSource& s) { return s.loop; },
            [](SoundSource& s, bool on) { s.loop = on; })
        .property(
            "mute", [](const SoundSource& s) { return s.mute; },
            [](SoundSource& s, bool on) { s.mute = on; })
        .property(
            "volume", [](const SoundSource& s) { return s.volume; },
            [](SoundSource& s, float v) { s.volume = v; })
        .property(
            "pitch", [](const SoundSource& s) { return s.pitch; },
            [](SoundSource& s, float v) { s.pitch = v; })
        .property(
            "group", [](const SoundSource& s) { return s.group; },
            [](SoundSource& s, MixerGroup* g) { s.group = Ref<MixerGroup>(g); })
        .property("playing", &SoundSource::playing)
        .property("position", &SoundSource::position, &SoundSource::setPosition)
        .method("Play", &SoundSource::play)
        .method("Stop", &SoundSource::stop)
        .method("Pause", &SoundSource::pause)
        .method("Resume", &SoundSource::resume)
        .method("PlayOnce", [](SoundSource& s, SoundClip* clip, std::optional<float> scale) {
            s.playOnce(Ref<SoundClip>(clip), scale.value_or(1.0f));
        });
}

}  // namespace

void AudioBindings::bind(lua::State& state) {
    lua::ClassRegistry& classes = state.classes();
    bindClip(classes);
    bindMixer(classes);
    bindSource(classes);
}

}  // namespace engine
