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

// Offers a clip's facts with getters and no setters. Here and below, each doc describes the entry
// just before it. The seconds lambda narrows the clip's double to a float.
void bindClip(lua::ClassRegistry& classes) {
    classes.define<SoundClip>("SoundClip")
        .doc("A sound loaded from a bundle.")
        .base<Object>()
        .property("seconds", [](const SoundClip& c) { return static_cast<float>(c.seconds()); })
        .doc("Its length in seconds.")
        .property("sampleRate", &SoundClip::sampleRate)
        .doc("Samples per second.")
        .property("channels", &SoundClip::channels)
        .doc("How many channels it has.");
}

// A group offers just its mixer beyond the Object base: level changes from script go through the
// mixer's exposed parameters, not the group.
void bindMixer(lua::ClassRegistry& classes) {
    classes.define<MixerGroup>("MixerGroup")
        .doc("A group of the mixer that sound sources play through.")
        .base<Object>()
        .property("mixer", [](const MixerGroup& g) { return Ref<Mixer>(&g.mixer()); })
        .doc("The mixer it belongs to.");
    // The lambdas take the script's string and pass it on as a string_view, which is used only
    // during the call. Values are clamped to -80..20 dB, so SetParameter with -100 still returns
    // true and GetParameter then gives -80. ResetParameter sets 0 dB, whatever volume the group
    // had before.
    classes.define<Mixer>("Mixer")
        .doc("Mixes the groups' sound, with exposed parameters such as volumes in decibels.")
        .base<Object>()
        .method("FindGroups",
                [](const Mixer& m, const std::string& subPath) { return m.findGroups(subPath); })
        .doc("The groups whose path starts with the text.", {"path"})
        .method("SetParameter", [](Mixer& m, const std::string& name,
                                   float db) { return m.setParameter(name, db); })
        .doc("Sets an exposed parameter; false when there is none of that name.", {"name", "value"})
        .method("GetParameter",
                [](const Mixer& m, const std::string& name) { return m.getParameter(name); })
        .doc("An exposed parameter's value, or nil.", {"name"})
        .method("ResetParameter",
                [](Mixer& m, const std::string& name) { return m.resetParameter(name); })
        .doc("Returns an exposed parameter to its default; false when there is none.", {"name"});
}

// Fields are set directly, without checks, and take effect at different times. volume, mute, pitch
// and group are read as the source advances, so they also reach one-shots already sounding; loop
// applies to the main voice from the next advance. clip is copied by play, so a new one is heard
// only once play runs again. autoPlay and stream are not offered here.
void bindSource(lua::ClassRegistry& classes) {
    classes.define<SoundSource>("SoundSource")
        .doc("Plays a sound clip from its scene object.")
        .base<SwitchableComponent>()
        .property(
            "clip", [](const SoundSource& s) { return s.clip; },
            [](SoundSource& s, SoundClip* c) { s.clip = Ref<SoundClip>(c); })
        .doc("The clip it plays.")
        .property(
            "loop", [](const SoundSource& s) { return s.loop; },
            [](SoundSource& s, bool on) { s.loop = on; })
        .doc("True to start again at the end.")
        .property(
            "mute", [](const SoundSource& s) { return s.mute; },
            [](SoundSource& s, bool on) { s.mute = on; })
        .doc("True to play silently.")
        .property(
            "volume", [](const SoundSource& s) { return s.volume; },
            [](SoundSource& s, float v) { s.volume = v; })
        .doc("Its loudness, 0 to 1.")
        .property(
            "pitch", [](const SoundSource& s) { return s.pitch; },
            [](SoundSource& s, float v) { s.pitch = v; })
        .doc("Its speed and pitch, 1 normal.")
        .property(
            "group", [](const SoundSource& s) { return s.group; },
            [](SoundSource& s, MixerGroup* g) { s.group = Ref<MixerGroup>(g); })
        .doc("The mixer group it plays through, or nil.")
        .property("playing", &SoundSource::playing)
        .doc("True while it plays.")
        .property("position", &SoundSource::position, &SoundSource::setPosition)
        .doc("Where it is in the clip, in seconds.")
        .method("Play", &SoundSource::play)
        .doc("Plays the clip from the start.")
        .method("Stop", &SoundSource::stop)
        .doc("Stops and goes back to the start.")
        .method("Pause", &SoundSource::pause)
        .doc("Pauses where it is.")
        .method("Resume", &SoundSource::resume)
        .doc("Goes on after a pause.")
        .method("PlayOnce",
                [](SoundSource& s, SoundClip* clip, std::optional<float> scale) {
                    // An omitted scale means 1, the source's own volume unchanged. playOnce
                    // ignores an empty clip and then leaves a pause in place too.
                    s.playOnce(Ref<SoundClip>(clip), scale.value_or(1.0f));
                })
        .doc("Plays a clip once over whatever plays, at a volume scale.", {"clip", "volumeScale"});
}

}  // namespace

// Runs the three steps on the state's own registry, clip and group classes ahead of the source
// whose properties use them.
void AudioBindings::bind(lua::State& state) {
    lua::ClassRegistry& classes = state.classes();
    bindClip(classes);
    bindMixer(classes);
    bindSource(classes);
}

}  // namespace engine
