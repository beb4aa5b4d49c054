// The script surface of sound and video.
#include <optional>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/scene/SceneObject.h"
#include "media/MediaBindings.h"
#include "media/SoundManager.h"
#include "media/VideoManager.h"
#include "media/VideoPlayer.h"

namespace city {
namespace {

using engine::Ref;
using engine::SoundClip;
using engine::lua::callback;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;

// Puts SoundManager's script names in the registry. Methods whose C++ signature already suits a
// script are given as member pointers; lambdas stand where an optional argument needs its default,
// a static function needs an object parameter, or a raw pointer has to become a Ref. The quoted
// names are the ones scripts call, odd spellings included, so changing a string such as SwtichBGM
// breaks its callers even though the C++ still compiles.
void bindSoundManager(ClassRegistry& classes) {
    // The order of the chain matters: a doc text belongs to the entry just before it, and the
    // first one to the class itself. A new method put between an entry and its doc would take over
    // that text. The braced names list the script arguments in call order, without the manager.
    classes.define<SoundManager>("SoundManager")
        .doc(
            "Plays looping music, one-shot effects and UI sounds through the mixer groups, "
            "honouring the stored music and effect switches.")
        .base<Manager>()
        .property(
            "MainAudioSource",
            [](const SoundManager& s) { return Ref<engine::SoundSource>(s.MainAudioSource()); })
        .doc("The source the music plays on.")
        .method("LoadAudioClip",
                [](SoundManager& s, const std::string& path, std::optional<LuaFunction> func) {
                    // The script may leave func out, hence the optional. The callback is made for
                    // one load request and passes no Calls argument, unlike the video events
                    // further down, which stay in a field and ask for Calls::Every.
                    s.LoadAudioClip(path, callback<Ref<SoundClip>>(std::move(func)));
                })
        .doc("Loads the clip at a bundle address once; calls back with it (not when it fails).",
             {"path", "callback"})
        .method("PlayBacksound",
                [](SoundManager& s, const std::string& path, std::optional<float> delay) {
                    // A script that gives only the path reaches C++ as PlayBacksound(path, 0.0f),
                    // so the default delay for scripts is decided here.
                    s.PlayBacksound(path, delay.value_or(0.0f));
                })
        .doc("Loops the music at a bundle address unless it already plays.", {"path", "delayTime"})
        .method("StopBacksound", &SoundManager::StopBacksound)
        .doc("Stops the music and lets its clip go.")
        .method("IsBackSound", &SoundManager::IsBackSound)
        .doc("True when music plays and the address names its clip.", {"path"})
        .method("CanPlayBackSound", [](SoundManager&) { return SoundManager::CanPlayBackSound(); })
        .doc("True when the stored setting CityClient_BackSound is 1.")
        .method("CanPlaySoundEffect",
                [](SoundManager&) { return SoundManager::CanPlaySoundEffect(); })
        .doc("True when the stored setting CityClient_SoundEffect is 1.")
        .method("Play", [](SoundManager& s, SoundClip* clip,
                           glm::vec3 position) { s.Play(Ref<SoundClip>(clip), position); })
        .doc("Plays a clip once at a world position when effects are allowed.",
             {"clip", "position"})
        .method("PlaySoundByUI",
                [](SoundManager& s, const std::string& url, std::optional<float> volumeScale,
                   std::optional<bool> reLoad) {
                    // Both defaults are filled in here, and arguments go by position: a script
                    // that wants only reLoad passes nil for the volume, and (url, nil, true)
                    // arrives as (url, 1.0f, true). The return value goes back to the script
                    // unchanged.
                    return s.PlaySoundByUI(url, volumeScale.value_or(1.0f), reLoad.value_or(false));
                })
        .doc("Plays a UI package sound once; its length in seconds, or 0 when none played.",
             {"url", "volumeScale", "reLoad"})
        .method("RemoveSoundByUI", &SoundManager::RemoveSoundByUI)
        .doc("Forgets the cached UI sound of the URL.", {"url"})
        .method("StopSoundByUI", &SoundManager::StopSoundByUI)
        .doc("Stops the UI stage's sounds.")
        .method("SetOutputAudioMixer", [](SoundManager& s, engine::SceneObject& unit,
                                          int channel) { s.SetOutputAudioMixer(unit, channel); })
        .doc("Routes the object's sound source (added when missing) to the numbered mixer group.",
             {"unit", "channel"})
        .method("SwtichBGM", &SoundManager::SwtichBGM)
        .doc("Music volume 1 when true, 0 when false.", {"bState"})
        .method("SwtichEff", &SoundManager::SwtichEff)
        .doc("Switches the army, effect and other sound categories on or off.", {"bState"})
        .method("GetBattleSoundEffectIsPlaying", &SoundManager::GetBattleSoundEffectIsPlaying)
        .doc("The effect switch last set.")
        .method("Add", &SoundManager::Add)
        .doc("Caches a clip under an address.", {"key", "clip"})
        .method("Get", &SoundManager::Get)
        .doc("The cached clip of an address, or nil.", {"key"});
}

// Puts VideoPlayer's script names in the registry. The setters of the plain fields only assign:
// writing fileName stores a string and opens nothing, which is the work of load. Entries with a
// getter alone, such as isPlaying, clock and texture, are read-only for scripts.
void bindVideoPlayer(ClassRegistry& classes) {
    // The frame counters are cast to double so that they arrive as ordinary script numbers, exact
    // up to 2^53. The soundSource getter takes a non-const player, since reading that property can
    // add the source to the object.
    classes.define<VideoPlayer>("VideoPlayer")
        .doc(
            "Decodes a video file off the main thread into a texture, showing the picture due "
            "on its clock and dropping late ones; its sound plays through the object's source.")
        .base<engine::SwitchableComponent>()
        .property(
            "fileName", [](const VideoPlayer& v) { return v.fileName; },
            [](VideoPlayer& v, const std::string& f) { v.fileName = f; })
        .doc("The file last loaded.")
        .property(
            "autoStart", [](const VideoPlayer& v) { return v.autoStart; },
            [](VideoPlayer& v, bool on) { v.autoStart = on; })
        .doc("Plays as soon as the first picture is ready.")
        .property(
            "loop", [](const VideoPlayer& v) { return v.loop; },
            [](VideoPlayer& v, bool on) { v.loop = on; })
        .doc("Starts again from the beginning after the last picture.")
        .property(
            "fullScreen", [](const VideoPlayer& v) { return v.fullScreen; },
            [](VideoPlayer& v, bool on) { v.fullScreen = on; })
        .doc("Whether the picture is meant to fill the screen.")
        .property(
            "uiScale", [](const VideoPlayer& v) { return v.uiScale; },
            [](VideoPlayer& v, float scale) { v.uiScale = scale; })
        .doc("The UI scale factor the picture is shown at.")
        .property(
            "targetMaterial", [](const VideoPlayer& v) { return v.targetMaterial; },
            [](VideoPlayer& v, engine::Material* m) {
                // Scripts hand over a raw pointer, while the field is assigned a Ref, so the
                // wrapping is explicit. The getter returns the field itself.
                v.targetMaterial = Ref<engine::Material>(m);
            })
        .doc("A material that shows the picture, or nil.")
        .property(
            "prepared", [](const VideoPlayer& v) { return static_cast<bool>(v.prepared); },
            [](VideoPlayer& v, std::optional<LuaFunction> func) {
                // One slot, not a list: assigning replaces the earlier handler. Calls::Every is
                // passed because the same player can load again and report a first picture each
                // time. The field holds a C++ callable, so the getter can only tell whether one is
                // set; a script that wants to restore a handler later must keep the function
                // itself.
                v.prepared = callback<>(std::move(func), engine::lua::Calls::Every);
            })
        .doc("Called once the first picture waits (reads true when set).")
        .property(
            "endReached", [](const VideoPlayer& v) { return static_cast<bool>(v.endReached); },
            [](VideoPlayer& v, std::optional<LuaFunction> func) {
                // Works like prepared but in a field of its own, so setting one handler leaves the
                // other alone. The handler gets no arguments, so a script that shares one function
                // between players cannot tell from the call which one ended.
                v.endReached = callback<>(std::move(func), engine::lua::Calls::Every);
            })
        .doc("Called after the last picture has shown (reads true when set).")
        .method("load", &VideoPlayer::load)
        .doc("Opens the file and starts decoding it; a file that fails logs why.", {"file"})
        .method("play", &VideoPlayer::play)
        .doc("Plays, or goes on after a pause.")
        .method("pause", &VideoPlayer::pause)
        .doc("Holds the picture and the sound.")
        .method("stop", &VideoPlayer::stop)
        .doc("Stops playing.")
        .method("unload", &VideoPlayer::unload)
        .doc("Stops, lets the file go and destroys the texture.")
        .property("isPlaying", &VideoPlayer::isPlaying)
        .doc("True while playing.")
        .property("isPrepared", &VideoPlayer::isPrepared)
        .doc("True once the first picture was ready.")
        .property("clock", &VideoPlayer::clock)
        .doc("Seconds played, pauses not counted.")
        .property("texture", [](const VideoPlayer& v) { return Ref<engine::Texture>(v.texture()); })
        .doc("The texture showing the current picture, or nil.")
        .property("shownFrames",
                  [](const VideoPlayer& v) { return static_cast<double>(v.shownFrames()); })
        .doc("Pictures shown so far.")
        .property("droppedFrames",
                  [](const VideoPlayer& v) { return static_cast<double>(v.droppedFrames()); })
        .doc("Pictures passed over because they were late.")
        .property("soundSource",
                  [](VideoPlayer& v) { return Ref<engine::SoundSource>(&v.soundSource()); })
        .doc("The source the video's sound plays through (added when missing).");
}

// Puts VideoManager's script names in the registry. Its two events live in fields of the manager,
// apart from the player's prepared and endReached, so a script sets them here without naming the
// player.
void bindVideoManager(ClassRegistry& classes) {
    // Derives from SwitchableComponent like VideoPlayer, where SoundManager has Manager as its
    // base.
    classes.define<VideoManager>("VideoManager")
        .doc("Plays a video file once through the video player on its object, into a texture.")
        .base<engine::SwitchableComponent>()
        .method("Play", &VideoManager::Play)
        .doc("Loads the file and plays it once it is ready.", {"fileName"})
        .method("Stop", &VideoManager::Stop)
        .doc("Stops, lets the file go and destroys the video texture.")
        .method("Pause", &VideoManager::Pause)
        .doc("Pauses playback.")
        .method("SetFullSceen", &VideoManager::SetFullSceen)
        .doc("Sets the player's full-screen flag.", {"value"})
        .method("SetUIScale", &VideoManager::SetUIScale)
        .doc("Sets the player's UI scale factor.", {"value"})
        .property("texture",
                  [](const VideoManager& v) { return Ref<engine::Texture>(v.texture()); })
        .doc("The texture showing the current picture, or nil.")
        .property(
            "onEndPrepare", [](const VideoManager& v) { return static_cast<bool>(v.onEndPrepare); },
            [](VideoManager& v, std::optional<LuaFunction> func) {
                // The same pattern as the player's events: the setter takes a function, the getter
                // gives a bool, and Calls::Every lets the handler serve one Play after another.
                v.onEndPrepare = callback<>(std::move(func), engine::lua::Calls::Every);
            })
        .doc("Called when a video has started after loading (reads true when set).")
        .property(
            "onEndReached", [](const VideoManager& v) { return static_cast<bool>(v.onEndReached); },
            [](VideoManager& v, std::optional<LuaFunction> func) {
                // Assigning replaces the handler of the previous video, so a script that plays
                // several in turn can set a new one before each Play.
                v.onEndReached = callback<>(std::move(func), engine::lua::Calls::Every);
            })
        .doc("Called when the video has played to its end (reads true when set).");
}

}  // namespace

// Registers the three classes with the registry of the given state, so another script state needs
// a bind call of its own. None of the three names another as its base class.
void MediaBindings::bind(engine::lua::State& state) {
    bindSoundManager(state.classes());
    bindVideoPlayer(state.classes());
    bindVideoManager(state.classes());
}

}  // namespace city
