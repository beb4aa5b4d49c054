/*
 * Runs the sound manager against a real scene, settings store, bundles and mixer, and judges it
 * mostly by the samples that come out. Clips hold one constant value, so the mean of a mixed frame
 * is the sum of the sounding levels times their gains, which tells which sounds are heard and how
 * loud. A case calls start() first, then loads or plays through the manager, and reads level(),
 * which itself moves time on by a frame. The settings, the UI packages and the scene are shared by
 * the manager and the test, which changes them to see the manager follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CaptureBackend.h"
#include "core/CoreBindings.h"
#include "core/config/Settings.h"
#include "engine/assets/AssetBindings.h"
#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioSystem.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/lua/Lua.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneBindings.h"
#include "engine/settings/SettingsBindings.h"
#include "engine/settings/SettingsStore.h"
#include "media/MediaBindings.h"
#include "media/SoundManager.h"
#include "resources/BundleFixture.h"
#include "resources/ResourceBindings.h"

namespace city {
namespace {

using engine::Ref;
using engine::SoundClip;

// The two levels differ so that the sums tell the mixes apart: 0 for silence, 0.25 for the effect,
// 0.5 for the music and 0.75 for both.
constexpr float kMusicLevel = 0.5f;
constexpr float kEffectLevel = 0.25f;
// A gain of one half in decibels: 20 * log10(0.5) is about -6.0206.
constexpr float kHalfDb = -6.0206f;

using test::CaptureBackend;

// A mono clip at the output rate whose every sample is `level`.
engine::Sound constantSound(float seconds, float level) {
    // At the mixer's own output rate the clip needs no rate conversion that could bend its
    // constant level.
    engine::Sound sound;
    sound.channels = 1;
    sound.frequency = engine::AudioSystem::kOutputRate;
    sound.samples.assign(static_cast<size_t>(seconds * sound.frequency), level);
    return sound;
}

std::string wav(float seconds, float level) {
    const auto bytes = constantSound(seconds, level).encodeWav16();
    return std::string(bytes.begin(), bytes.end());
}

// Bundles "sound/music" (theme 2 s, other 2 s at the music level) and
// "sound/fx" (boom 1 s, click 0.1 s at the effect level); a settings store, and
// an audio system whose mix is captured. The manager starts in start().
class SoundManagerTest : public test::BundleFixture {
protected:
    SoundManagerTest() {
        writeSource("theme.wav", wav(2.0f, kMusicLevel));
        writeSource("other.wav", wav(2.0f, kMusicLevel));
        writeSource("boom.wav", wav(1.0f, kEffectLevel));
        writeSource("click.wav", wav(0.1f, kEffectLevel));
        writeSource("sfx.json", R"({"name": "Sfx", "items": [{"id": "tap", "type": "sound"}]})");
        writeSource("tap.wav", wav(0.5f, kEffectLevel));
        // The key is the bundle and the name is the item in it. The tests then ask for "boom" of
        // "sound/fx" by the address "sound/fx@sound/boom".
        build(R"({
            "sound/music": [{"file": "theme.wav", "name": "theme", "type": "audio"},
                            {"file": "other.wav", "name": "other", "type": "audio"}],
            "sound/fx": [{"file": "boom.wav", "name": "boom", "type": "audio"},
                         {"file": "click.wav", "name": "click", "type": "audio"}],
            "ui/sfx": [{"file": "sfx.json", "name": "package", "type": "text"},
                       {"file": "tap.wav", "name": "tap", "type": "audio"}]})");
        initialize();
    }
    // The stage goes while the runtime it was made with still exists. The packages are held by a
    // shared instance, so they are cleared here or the next case would find "Sfx" already present.
    ~SoundManagerTest() override {
        stage_.reset();
        engine::gui::Packages::instance().clear();
        runtime_.scene().clear();
    }
    // The UI package "Sfx" with its sound item "tap" (0.5 s at the effect level).
    void addUiPackage() {
        // The bundle is loaded once and held by the fixture, so a case can clear the packages and
        // add this one again without loading the file twice.
        if (!uiBundle_)
            uiBundle_ = engine::AssetBundle::loadFromFile((streamingAssets() / "ui/sfx").string());
        engine::gui::Packages::instance().add(uiBundle_);
    }

    // A manager on an object of its own, so a case can start again.
    SoundManager& start(int backSound = 1, int soundEffect = 1) {
        // The switches are stored before the component is added, so the manager meets them as it
        // starts.
        prefs_.setInt(SoundManager::kBackSoundKey, backSound);
        prefs_.setInt(SoundManager::kSoundEffectKey, soundEffect);
        sound_ = &engine::SceneObject::create("Sound").addComponent<SoundManager>();
        return *sound_;
    }
    // Ends the manager and whatever one-shots it left.
    void stop() {
        engine::destroyNow(sound_->sceneObject());
        // One-shots sit on scene objects of their own and outlive the manager. Any left over would
        // add to the level measured by the next row of a case.
        while (auto* shot = engine::SceneObject::find("One shot audio"))
            engine::destroyNow(*shot);
        sound_ = nullptr;
    }
    // The clip of an address, loaded through the manager.
    Ref<SoundClip> clip(const std::string& path) {
        Ref<SoundClip> got;
        sound_->LoadAudioClip(path, [&got](Ref<SoundClip> c) { got = c; });
        // Loading may take several rounds, so this waits for the answer, but gives up after 20 and
        // returns an empty reference. A clip that is already cached needs no round at all.
        for (int i = 0; i < 20 && !got; ++i)
            settle();
        return got;
    }
    // Plays music and settles until it sounds.
    void playMusic(const std::string& path = "sound/music@sound/theme") {
        sound_->PlayBacksound(path, 0.0f);
        // Playing starts only when the clip has arrived. The limit of 20 rounds turns a clip that
        // never comes into a failed check instead of an endless loop.
        for (int i = 0; i < 20 && !sound_->MainAudioSource()->playing(); ++i)
            settle();
        ASSERT_TRUE(sound_->MainAudioSource()->playing());
    }
    // The left channel's mean over the last mixed frame.
    float level() {
        // Each call advances the scene by a 60th of a second, so repeated calls also use up the
        // clips that are playing. Samples are interleaved left and right: the loop takes the even
        // places and divides by half the size, the number of left samples.
        runtime_.step(1.0 / 60.0);
        const std::vector<float>& mix = backend_->last;
        if (mix.empty()) return 0.0f;
        double sum = 0.0;
        for (size_t i = 0; i < mix.size(); i += 2)
            sum += mix[i];
        return static_cast<float>(sum / (mix.size() / 2));
    }
    // The groups share one mixer, so the first group leads to any other by path. The result is
    // dereferenced, so the path must name an existing group.
    engine::MixerGroup& group(const char* path) {
        return *sound_->mixerGroups().front()->mixer().group(path);
    }

    // Declaration order matters from here down. The settings store exists before `use_` refers to
    // it, and is destroyed after it.
    engine::SettingsStore prefs_;
    Settings::Use use_{prefs_};
    std::unique_ptr<CaptureBackend> made_ = std::make_unique<CaptureBackend>();
    // The plain pointer is taken before the next member moves the backend into the audio system;
    // after that move `made_` is empty and this is the way left to reach the captured mix.
    CaptureBackend* backend_ = made_.get();
    engine::AudioSystem audio_{runtime_, std::move(made_)};
    SoundManager* sound_ = nullptr;
    engine::RenderSystem render_{runtime_};
    std::unique_ptr<engine::gui::Stage> stage_;
    Ref<engine::AssetBundle> uiBundle_;
};

// 16-bit samples: levels match to a few steps of 1/32768.
constexpr float kTolerance = 1e-3f;

TEST_F(SoundManagerTest, TheStoredSwitchesAtStartMuteMusicAndRefuseEffects) {
    struct Case {
        int backSound, soundEffect;
        float expected;
    };
    // Each row gives the two stored values and the level they should leave. With music off and
    // effects on, for example, only 0.25 remains.
    const Case cases[] = {
        {1, 1, kMusicLevel + kEffectLevel},
        {0, 1, kEffectLevel},
        {1, 0, kMusicLevel},
        {0, 0, 0.0f},
        {2, 1, kEffectLevel},  // only 1 allows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.backSound) + "," + std::to_string(c.soundEffect));
        SoundManager& sound = start(c.backSound, c.soundEffect);
        EXPECT_EQ(sound.CanPlayBackSound(), c.backSound == 1);
        EXPECT_EQ(sound.CanPlaySoundEffect(), c.soundEffect == 1);
        // The helper insists that the music is playing even in the rows that switch it off: the
        // switch mutes the source and does not stop it.
        playMusic();
        // The position is away from the origin, yet the full effect level is expected, so distance
        // does not weaken a one-shot here.
        sound.Play(clip("sound/fx@sound/boom"), {1.0f, 2.0f, 0.0f});
        EXPECT_NEAR(level(), c.expected, kTolerance);
        // A refused effect leaves no object behind, unlike muted music, which goes on silently.
        EXPECT_EQ(engine::SceneObject::find("One shot audio") != nullptr, c.soundEffect == 1);
        stop();
    }
}

TEST_F(SoundManagerTest, ChangedSwitchesTakeEffectOnTheSoundAlreadyPlaying) {
    SoundManager& sound = start();
    playMusic();
    sound.Play(clip("sound/fx@sound/boom"), {});
    EXPECT_NEAR(level(), kMusicLevel + kEffectLevel, kTolerance);
    // The steps build on each other: 0.75 falls to 0.25, then to 0, rises to 0.5 with the music
    // back, and returns to 0.75 once the effect key is removed, since a missing key counts as
    // allowed. The level comes back without a new Play(), so the one-shot had kept running while
    // muted.
    const std::pair<std::function<void()>, float> steps[] = {
        {[&] { prefs_.setInt(SoundManager::kBackSoundKey, 0); }, kEffectLevel},
        {[&] { prefs_.setInt(SoundManager::kSoundEffectKey, 0); }, 0.0f},
        {[&] { prefs_.setInt(SoundManager::kBackSoundKey, 1); }, kMusicLevel},
        {[&] { prefs_.remove(SoundManager::kSoundEffectKey); }, kMusicLevel + kEffectLevel},
    };
    int n = 0;
    for (const auto& [change, expected] : steps) {
        change();
        EXPECT_NEAR(level(), expected, kTolerance) << "step " << n++;
    }
}

TEST_F(SoundManagerTest, GroupVolumesScaleTheLevel) {
    struct Case {
        const char* what;
        std::function<void(SoundManager&)> apply;
        float music, effect;  // gains
    };
    // The expected level is music gain * 0.5 + effect gain * 0.25. "EffectSound at half" gives 0.5
    // + 0.125 = 0.625, and the master at half scales both, giving 0.375.
    const Case cases[] = {
        {"EffectSound at half",
         [](SoundManager& s) {
             s.mixerGroups().front()->mixer().setParameter("EffectSound", kHalfDb);
         },
         1.0f, 0.5f},
        {"effects switched off", [](SoundManager& s) { s.SwtichEff(false); }, 1.0f, 0.0f},
        {"effects switched off and on",
         [](SoundManager& s) {
             // Off and on again must return to full gain, which shows that switching sets the
             // volume and does not add to the earlier change.
             s.SwtichEff(false);
             s.SwtichEff(true);
         },
         1.0f, 1.0f},
        {"music switched off", [](SoundManager& s) { s.SwtichBGM(false); }, 0.0f, 1.0f},
        {"music group at half",
         [this](SoundManager&) { group(SoundManager::kMusicGroup).setVolumeDb(kHalfDb); }, 0.5f,
         1.0f},
        {"master at half", [this](SoundManager&) { group("Master").setVolumeDb(kHalfDb); }, 0.5f,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each row keeps a volume changed by one row out of the next.
        SoundManager& sound = start();
        playMusic();
        sound.Play(clip("sound/fx@sound/boom"), {});
        c.apply(sound);
        EXPECT_NEAR(level(), c.music * kMusicLevel + c.effect * kEffectLevel, kTolerance);
        stop();
    }
}

TEST_F(SoundManagerTest, SwitchingEffectsSetsTheThreeCategoriesAndRemembersTheState) {
    SoundManager& sound = start();
    engine::Mixer& mixer = sound.mixerGroups().front()->mixer();
    EXPECT_TRUE(sound.GetBattleSoundEffectIsPlaying());
    // The manager starts with the category switched on, so going off first and then on covers both
    // changes.
    for (bool on : {false, true}) {
        sound.SwtichEff(on);
        EXPECT_EQ(sound.GetBattleSoundEffectIsPlaying(), on);
        // Off is -80 dB, a gain of 0.0001, and on is 0 dB, a gain of 1. All the effect parameters
        // have to move together.
        for (const char* parameter : SoundManager::kEffectParameters)
            EXPECT_EQ(mixer.getParameter(parameter), on ? 0.0f : -80.0f) << parameter;
    }
}

TEST_F(SoundManagerTest, AOneShotEndsAndTakesItsObjectWithIt) {
    SoundManager& sound = start();
    sound.Play(clip("sound/fx@sound/click"), {});
    EXPECT_NEAR(level(), kEffectLevel, kTolerance);
    // The click lasts 0.1 s, about 6 frames, and one has been used above. Twelve more run well
    // past its end, so the level must be exactly 0 and the object gone.
    for (int i = 0; i < 12; ++i)  // 0.2 s
        level();
    EXPECT_EQ(level(), 0.0f);
    EXPECT_EQ(engine::SceneObject::find("One shot audio"), nullptr);
}

TEST_F(SoundManagerTest, MusicLoopsOnGroupOneAndTheSameAddressDoesNotRestartIt) {
    SoundManager& sound = start();
    engine::SoundSource& music = *sound.MainAudioSource();
    playMusic();
    EXPECT_TRUE(music.loop);
    // The place in the list matters as well as the path, because callers route sources by group
    // number and music is number 1.
    EXPECT_EQ(music.group.get(), sound.mixerGroups().at(1).get());
    EXPECT_EQ(music.group->path(), SoundManager::kMusicGroup);
    EXPECT_TRUE(sound.IsBackSound("sound/music@sound/theme"));
    EXPECT_FALSE(sound.IsBackSound("sound/music@sound/other"));
    runtime_.stepFrames(30);
    const float at = music.position();
    // Asking for the address already playing must leave the position where it is, about half a
    // second in; a restart would put it back to 0.
    sound.PlayBacksound("sound/music@sound/theme", 0.0f);
    EXPECT_NEAR(music.position(), at, 1e-4);
    // With the 30 frames before, this makes 2.5 s for a clip of 2 s, so only a looping source can
    // still be playing.
    runtime_.stepFrames(120);  // past the 2 s clip's end
    EXPECT_TRUE(music.playing());

    // A different address stops the old music and lets go of its clip at once, without waiting for
    // the new one to load.
    sound.PlayBacksound("sound/music@sound/other", 0.0f);
    EXPECT_FALSE(music.playing()) << "stopped before the new clip arrives";
    EXPECT_FALSE(music.clip);
    // This requests the same address a second time while its clip may still be loading, then waits
    // until it sounds.
    playMusic("sound/music@sound/other");
    EXPECT_TRUE(sound.IsBackSound("sound/music@sound/other"));
    sound.StopBacksound();
    EXPECT_FALSE(music.playing());
    EXPECT_FALSE(sound.IsBackSound("sound/music@sound/other"));
}

TEST_F(SoundManagerTest, ClipsLoadOnceFromTheirBundleAndAMissingOneIsNotAnswered) {
    SoundManager& sound = start();
    Ref<SoundClip> boom = clip("sound/fx@sound/boom");
    ASSERT_TRUE(boom);
    EXPECT_EQ(boom->name(), "boom");
    EXPECT_NEAR(boom->seconds(), 1.0, 1e-6);
    EXPECT_EQ(countOf("sound/fx"), 1);
    int heard = 0;
    // The callback has run by the time the call returns, so `heard` can be checked without
    // settling first.
    sound.LoadAudioClip("sound/fx@sound/boom", [&](Ref<SoundClip> c) {
        ++heard;
        EXPECT_EQ(c, boom);
    });
    EXPECT_EQ(heard, 1) << "answered at once from the cache";
    EXPECT_EQ(sound.Get("sound/fx@sound/boom"), boom);
    EXPECT_EQ(countOf("sound/fx"), 1);

    // For an item the bundle lacks the callback is not called at all, not even with an empty clip,
    // so a caller must not wait for it. Get() gives an empty reference instead.
    sound.LoadAudioClip("sound/fx@sound/nothing", [&](Ref<SoundClip>) { ++heard; });
    settle(5);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(sound.Get("sound/fx@sound/nothing"));
}

TEST_F(SoundManagerTest, UiSoundsAreLookedUpOncePlayedOnTheStageAndDroppedOnRequest) {
    SoundManager& sound = start();
    addUiPackage();
    const std::string tap = "ui://Sfx/tap";
    // The first pass runs with no stage, when the manager has to supply a source itself. The
    // second expects the stage's own source, so stageSource() has to be asked again once a stage
    // exists.
    for (bool withStage : {false, true}) {
        SCOPED_TRACE(withStage ? "on the stage" : "before there is a stage");
        if (withStage) stage_ = std::make_unique<engine::gui::Stage>(runtime_);
        engine::SoundSource& source = *sound.stageSource();
        if (withStage) {
            EXPECT_EQ(&source, &stage_->soundSource());
        }
        EXPECT_EQ(source.group->path(), SoundManager::kUiGroup);

        // The return value is the clip's length in seconds, and 0 means nothing was found, whether
        // the item or the whole package is missing. The last argument asks for a new lookup.
        EXPECT_EQ(sound.PlaySoundByUI("ui://Sfx/none", 1.0f, false), 0.0f);
        EXPECT_EQ(sound.PlaySoundByUI("ui://Nope/tap", 1.0f, true), 0.0f);
        EXPECT_FALSE(source.playing());
        EXPECT_FLOAT_EQ(sound.PlaySoundByUI(tap, 0.5f, false), 0.5f);
        // The volume passed in scales the clip: 0.5 * 0.25 = 0.125.
        EXPECT_NEAR(level(), 0.5f * kEffectLevel, kTolerance);
        sound.StopSoundByUI();
        EXPECT_EQ(level(), 0.0f);

        prefs_.setInt(SoundManager::kSoundEffectKey, 0);
        // A UI sound started while effects are off is muted and not refused, unlike a one-shot. It
        // becomes audible below when the switch goes back on, with no second call.
        sound.PlaySoundByUI(tap, 1.0f, false);
        EXPECT_EQ(level(), 0.0f) << "UI sounds are effects too";
        prefs_.setInt(SoundManager::kSoundEffectKey, 1);
        EXPECT_NEAR(level(), kEffectLevel, kTolerance);
        sound.StopSoundByUI();
    }

    // Served from the cache once found, until reloaded or dropped.
    engine::gui::Packages::instance().clear();
    // The package is gone but the clip found earlier still answers with its 0.5 s.
    EXPECT_FLOAT_EQ(sound.PlaySoundByUI(tap, 1.0f, false), 0.5f);
    // Asking for a reload gives up the cached clip even though the lookup then fails, so the
    // package has to be added again before the next call can succeed.
    EXPECT_EQ(sound.PlaySoundByUI(tap, 1.0f, true), 0.0f) << "looked up again: no package";
    addUiPackage();
    EXPECT_FLOAT_EQ(sound.PlaySoundByUI(tap, 1.0f, false), 0.5f);
    engine::gui::Packages::instance().clear();
    // With the packages cleared as well, removing the cached clip leaves nothing to play, which
    // shows that the cache had been the source.
    sound.RemoveSoundByUI(tap);
    EXPECT_EQ(sound.PlaySoundByUI(tap, 1.0f, false), 0.0f);
}

TEST_F(SoundManagerTest, RoutingAddsASourceAndRefusesAGroupNumberItDoesNotHave) {
    SoundManager& sound = start();
    auto& unit = engine::SceneObject::create("unit");
    // The unit has no sound source yet; routing it creates one and sets its group.
    sound.SetOutputAudioMixer(unit, 3);
    ASSERT_NE(unit.getComponent<engine::SoundSource>(), nullptr);
    EXPECT_EQ(unit.getComponent<engine::SoundSource>()->group.get(),
              sound.mixerGroups().at(3).get());
    engine::log::ScopedCapture log;
    // With 7 groups the valid numbers are 0 to 6. A number outside them is logged, and the group
    // set before stays in place.
    sound.SetOutputAudioMixer(unit, 99);
    EXPECT_TRUE(log->contains("SoundManager: no mixer group 99 (there are 7)"));
    EXPECT_EQ(unit.getComponent<engine::SoundSource>()->group.get(),
              sound.mixerGroups().at(3).get());
}

TEST_F(SoundManagerTest, AMusicSourceWithoutAGroupOfItsOwnGetsTheManagersMixer) {
    auto& other = engine::SceneObject::create("other host");
    auto& preset = other.addComponent<engine::SoundSource>();
    auto mixer = engine::Mixer::create("game");
    // The group is set before the manager is added, so the manager finds a routed source on its
    // object and takes over that mixer: "Master" and "Master/Tune", two groups in all.
    preset.group = mixer->addGroup("Master/Tune");
    auto& sound = other.addComponent<SoundManager>();
    EXPECT_EQ(sound.MainAudioSource(), &preset);
    ASSERT_EQ(sound.mixerGroups().size(), 2u);
    EXPECT_EQ(sound.mixerGroups()[1]->path(), "Master/Tune");
    // An object without a source of its own gets the manager's default mixer with 7 groups, where
    // number 1 is the music group.
    SoundManager& fresh = start();
    EXPECT_EQ(fresh.mixerGroups().size(), 7u);
    EXPECT_EQ(fresh.mixerGroups()[1]->path(), SoundManager::kMusicGroup);
}

TEST_F(SoundManagerTest, ScriptsDriveTheManagerThroughItsBindings) {
    SoundManager& sound = start();
    engine::lua::State lua;
    engine::SceneBindings::bind(lua);
    engine::SettingsBindings::bind(lua, prefs_);
    CoreBindings::bind(lua);
    engine::AssetBindings::bind(lua);
    ResourceBindings::bind(lua);
    engine::AudioBindings::bind(lua);
    MediaBindings::bind(lua);
    // The clip callback stores its result in the global `loaded`, which later() uses, so begin()
    // has to run first and the clip must have arrived in between.
    lua.doString(R"(
        function begin(sound)
            sound:PlayBacksound("sound/music@sound/theme")
            sound:LoadAudioClip("sound/fx@sound/click", function(clip) loaded = clip end)
            sound:SwtichEff(false)
            return sound:GetBattleSoundEffectIsPlaying(), sound:CanPlaySoundEffect()
        end
        function later(sound)
            sound:Play(loaded, {x = 0, y = 0, z = 0})
            return sound:IsBackSound("sound/music@sound/theme"), loaded.seconds,
                   sound.MainAudioSource.playing
        end
    )");
    // The two answers differ on purpose: SwtichEff turns the category volumes down, while
    // CanPlaySoundEffect reports the stored switch, which is still on.
    const auto began = lua.call("begin", &sound);
    EXPECT_FALSE(began.at(0).asBool());
    EXPECT_TRUE(began.at(1).asBool());
    // Gives the music and the click time to load, since later() reads the clip and expects the
    // music to be playing.
    settle(5);
    const auto later = lua.call("later", &sound);
    EXPECT_TRUE(later.at(0).asBool());
    EXPECT_NEAR(later.at(1).asNumber(), 0.1, 1e-6);
    EXPECT_TRUE(later.at(2).asBool());
    EXPECT_NEAR(level(), kMusicLevel, kTolerance) << "the click's category is switched off";
}

}  // namespace
}  // namespace city
