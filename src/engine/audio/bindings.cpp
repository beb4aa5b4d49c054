// The script surface of the audio layer.
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/lua/Lua.h"

namespace engine {
namespace {

void bindClip(lua::ClassRegistry& classes) {
    const bool fresh = classes.find(typeid(AudioClip)) == nullptr;
    auto clip = classes.define<AudioClip>("AudioClip");
    if (fresh) clip.base<Object>();
    clip.property("length", [](const AudioClip& c) { return static_cast<float>(c.length()); })
        .property("frequency", &AudioClip::frequency)
        .property("channels", &AudioClip::channels);
}

void bindMixer(lua::ClassRegistry& classes) {
    classes.define<AudioMixerGroup>("AudioMixerGroup")
        .base<Object>()
        .property("audioMixer",
                  [](const AudioMixerGroup& g) { return Ref<AudioMixer>(&g.audioMixer()); });
    classes.define<AudioMixer>("AudioMixer")
        .base<Object>()
        .method("FindMatchingGroups",
                [](const AudioMixer& m, const std::string& subPath) {
                    return m.findMatchingGroups(subPath);
                })
        .method("SetFloat", [](AudioMixer& m, const std::string& name,
                               float db) { return m.setFloat(name, db); })
        .method("GetFloat",
                [](const AudioMixer& m, const std::string& name) { return m.getFloat(name); })
        .method("ClearFloat",
                [](AudioMixer& m, const std::string& name) { return m.clearFloat(name); });
}

void bindSource(lua::ClassRegistry& classes) {
    classes.define<AudioSource>("AudioSource")
        .base<Behaviour>()
        .property(
            "clip", [](const AudioSource& s) { return s.clip; },
            [](AudioSource& s, AudioClip* c) { s.clip = Ref<AudioClip>(c); })
        .property(
            "loop", [](const AudioSource& s) { return s.loop; },
            [](AudioSource& s, bool on) { s.loop = on; })
        .property(
            "mute", [](const AudioSource& s) { return s.mute; },
            [](AudioSource& s, bool on) { s.mute = on; })
        .property(
            "volume", [](const AudioSource& s) { return s.volume; },
            [](AudioSource& s, float v) { s.volume = v; })
        .property(
            "pitch", [](const AudioSource& s) { return s.pitch; },
            [](AudioSource& s, float v) { s.pitch = v; })
        .property(
            "outputAudioMixerGroup", [](const AudioSource& s) { return s.outputAudioMixerGroup; },
            [](AudioSource& s, AudioMixerGroup* g) {
                s.outputAudioMixerGroup = Ref<AudioMixerGroup>(g);
            })
        .property("isPlaying", &AudioSource::isPlaying)
        .property("time", &AudioSource::time, &AudioSource::setTime)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop)
        .method("Pause", &AudioSource::pause)
        .method("UnPause", &AudioSource::unPause)
        .method("PlayOneShot", [](AudioSource& s, AudioClip* clip, std::optional<float> scale) {
            s.playOneShot(Ref<AudioClip>(clip), scale.value_or(1.0f));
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
