#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/config/Settings.h"
#include "engine/assets/Sound.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/settings/SettingsStore.h"
#include "media/SoundManager.h"
#include "resources/BundleFixture.h"
#include "support/ToneMeter.h"

#if CITY_WITH_SDL
namespace city {
namespace {

constexpr int kRate = engine::AudioSystem::kOutputRate;
constexpr double kMusicHz = 440.0, kEffectHz = 1000.0;
constexpr float kMusicLevel = 0.5f, kEffectLevel = 0.25f;
constexpr float kEffectSeconds = 0.4f;
// 100 ms: a whole number of cycles of both tones, so each measures exactly.
constexpr size_t kChunk = kRate / 10;
constexpr float kLevelTolerance = 0.03f;
constexpr float kAbsent = 0.01f;

std::string sineWav(double hz, float level, float seconds) {
    engine::Sound sound;
    sound.channels = 1;
    sound.frequency = kRate;
    sound.samples.resize(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] =
            level * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate));
    const auto bytes = sound.encodeWav16();
    return std::string(bytes.begin(), bytes.end());
}

// What the disk driver wrote, heard chunk by chunk: each tone's level per chunk.
struct Heard {
    std::vector<float> music, effect;
    float loudest(const std::vector<float>& levels) const {
        float best = 0.0f;
        for (float l : levels)
            best = std::max(best, l);
        return best;
    }
};

Heard hear(const std::filesystem::path& file) {
    const std::vector<float> left = ::test::readLeftChannel(file);
    Heard heard;
    for (size_t begin = 0; begin + kChunk <= left.size(); begin += kChunk) {
        heard.music.push_back(::test::toneLevel(left, begin, kChunk, kMusicHz, kRate));
        heard.effect.push_back(::test::toneLevel(left, begin, kChunk, kEffectHz, kRate));
    }
    return heard;
}

// Music (440 Hz) and a one-shot effect (1000 Hz) played by the sound manager
// through SDL's disk driver, paced in real time so the driver, which takes
// samples at the device's pace, writes the whole mix to a file.
class DiskAudioTest : public test::BundleFixture {
protected:
    DiskAudioTest() {
        writeSource("theme.wav", sineWav(kMusicHz, kMusicLevel, 2.0f));
        writeSource("beep.wav", sineWav(kEffectHz, kEffectLevel, kEffectSeconds));
        build(R"({"sound/music": [{"file": "theme.wav", "name": "theme", "type": "audio"}],
                  "sound/fx": [{"file": "beep.wav", "name": "beep", "type": "audio"}]})");
        initialize();
    }
    ~DiskAudioTest() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Plays music and the effect for `seconds` and returns what the file holds.
    Heard play(const std::string& name, int backSound, int soundEffect,
               std::optional<float> musicDb, double seconds) {
        const auto file = root_ / (name + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        std::string error;
        auto backend = engine::SdlAudioBackend::open(kRate, &error);
        EXPECT_TRUE(backend) << error;
        if (!backend) return {};
        {
            engine::AudioSystem audio(runtime_, std::move(backend));
            prefs_.setInt(SoundManager::kBackSoundKey, backSound);
            prefs_.setInt(SoundManager::kSoundEffectKey, soundEffect);
            auto& sound = engine::SceneObject::create("Sound").addComponent<SoundManager>();
            engine::Mixer& mixer = sound.mixerGroups().front()->mixer();
            if (musicDb) mixer.group(SoundManager::kMusicGroup)->setVolumeDb(*musicDb);
            engine::Ref<engine::SoundClip> beep;
            sound.LoadAudioClip("sound/fx@sound/beep",
                                [&beep](engine::Ref<engine::SoundClip> c) { beep = c; });
            for (int i = 0; i < 20 && !beep; ++i)
                settle();
            EXPECT_TRUE(beep);
            sound.PlayBacksound("sound/music@sound/theme", 0.0f);
            for (int i = 0; i < 20 && !sound.MainAudioSource()->playing(); ++i)
                settle();
            sound.Play(beep, {});
            paced(seconds);
            engine::destroyNow(sound.sceneObject());
            while (auto* shot = engine::SceneObject::find("One shot audio"))
                engine::destroyNow(*shot);
        }
        return hear(file);
    }
    // Frames of 1/60 s, each in its own 1/60 s of real time.
    void paced(double seconds) {
        constexpr auto kFrame = std::chrono::microseconds(16'667);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            runtime_.step(1.0 / 60.0);
            next += kFrame;
            std::this_thread::sleep_until(next);
        }
    }

    engine::SettingsStore prefs_;
    Settings::Use use_{prefs_};
};

TEST_F(DiskAudioTest, TheFileHoldsTheMixOfTheGroupsAsTheSettingsAllow) {
    struct Case {
        const char* name;
        int backSound, soundEffect;
        std::optional<float> musicDb;  // the music group's volume when set
        float music, effect;           // the levels heard
    };
    const Case cases[] = {
        {"both", 1, 1, {}, kMusicLevel, kEffectLevel},
        {"music-off", 0, 1, {}, 0.0f, kEffectLevel},
        {"effects-off", 1, 0, {}, kMusicLevel, 0.0f},
        {"music-half", 1, 1, -6.0206f, kMusicLevel / 2, kEffectLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Heard heard = play(c.name, c.backSound, c.soundEffect, c.musicDb, 1.0);
        ASSERT_GE(heard.music.size(), 8u) << "the file holds less than the run";
        EXPECT_NEAR(heard.loudest(heard.music), c.music, c.music ? kLevelTolerance : kAbsent);
        EXPECT_NEAR(heard.loudest(heard.effect), c.effect, c.effect ? kLevelTolerance : kAbsent);
    }
}

TEST_F(DiskAudioTest, TheOneShotEndsWhileTheMusicGoesOn) {
    const Heard heard = play("one-shot", 1, 1, {}, 1.2);
    ASSERT_GE(heard.music.size(), 10u);
    // The chunks from the first sound to the last.
    size_t first = 0, last = heard.music.size();
    while (first < last && heard.music[first] < kMusicLevel / 2)
        ++first;
    while (last > first && heard.music[last - 1] < kMusicLevel / 2)
        --last;
    ASSERT_GE(last - first, 9u) << "music sounds through the run";
    // The effect at its loudest in its first 0.4 s (a late frame may have let
    // the driver write a moment of silence into one chunk).
    const std::vector<float> opening(heard.effect.begin() + first,
                                     heard.effect.begin() + std::min(first + 4, last));
    EXPECT_NEAR(heard.loudest(opening), kEffectLevel, kLevelTolerance) << "the effect starts";
    // The effect lasts 0.4 s (four chunks); the last 0.4 s of music play alone.
    for (size_t i = last - 4; i < last; ++i) {
        EXPECT_LT(heard.effect[i], kAbsent) << "chunk " << i;
        EXPECT_GT(heard.music[i], kMusicLevel / 2) << "chunk " << i;
    }
}

}  // namespace
}  // namespace city
#endif
