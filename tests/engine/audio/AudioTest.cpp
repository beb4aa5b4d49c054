/*
 * Drives sound sources and mixers on a stepped clock, so play positions and mixed samples can be
 * worked out exactly. Playback tests use the default null backend and look at state and position
 * as time passes. The mixing test swaps in a backend that records samples, then asks the audio
 * system for a number of frames directly. Mixer tests build group trees, in code or from JSON, and
 * check gains, paths and rejected input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundSource.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace {

// Keeps what it is given, so tests can hear the mix.
class CaptureBackend : public AudioBackend {
public:
    // The vector stays the caller's, so a test can clear it between two mixes and index the next
    // block from zero.
    explicit CaptureBackend(std::vector<float>* out) : out_(out) {}
    const char* name() const override { return "capture"; }
    bool wantsSamples() const override { return true; }
    // Appends interleaved left and right samples, so 480 mixed frames add 960 floats.
    void submit(std::span<const float> stereo) override {
        out_->insert(out_->end(), stereo.begin(), stereo.end());
    }

private:
    std::vector<float>* out_;
};

// A clip of `seconds` at 1000 Hz whose every sample is `level`.
Ref<SoundClip> constantClip(float seconds, float level = 0.5f, int channels = 1) {
    Sound sound;
    sound.channels = channels;
    sound.frequency = 1000;
    // The cast cuts to whole frames before multiplying by the channels, so no frame is left half
    // filled: 10 s in stereo gives 10000 * 2 = 20000 samples.
    sound.samples.assign(static_cast<size_t>(seconds * 1000) * channels, level);
    return SoundClip::create(std::move(sound), "tone");
}

class Audio : public ::testing::Test {
protected:
    // The scene goes first, so the sources are destroyed while the audio system still exists. The
    // store is shared by the whole process and is emptied for the next test.
    ~Audio() override {
        runtime_.scene().clear();
        audio_.reset();
        AssetStore::instance().clear();
    }
    SoundSource& source(bool autoPlay = false) {
        auto& object = SceneObject::create("speaker");
        auto& s = object.addComponent<SoundSource>();
        s.autoPlay = autoPlay;
        return s;
    }
    // Steps whole frames of 0.1 s.
    void seconds(double s) { runtime_.stepFrames(static_cast<int>(std::lround(s * 10)), 0.1); }

    Runtime runtime_;
    // Held by pointer so that a test can replace it with a system on another backend.
    std::unique_ptr<AudioSystem> audio_ = std::make_unique<AudioSystem>(runtime_);
};

TEST_F(Audio, TheNullBackendKeepsPlayStateAndTimeWithTheClock) {
    EXPECT_STREQ(audio_->backend().name(), "null");
    SoundSource& s = source();
    s.clip = constantClip(1.0f);
    EXPECT_FALSE(s.playing());
    s.play();
    EXPECT_TRUE(s.playing());
    seconds(0.5);
    EXPECT_NEAR(s.position(), 0.5f, 1e-3);
    s.pause();
    EXPECT_FALSE(s.playing());
    // The clock moves on by 0.3 s, but a paused source must keep its place at 0.5 s.
    seconds(0.3);
    EXPECT_NEAR(s.position(), 0.5f, 1e-3);
    s.resume();
    seconds(0.3);
    EXPECT_NEAR(s.position(), 0.8f, 1e-3);
    // 0.8 s plus 0.3 s passes the clip's 1.0 s, so the source stops and its position goes back to
    // zero.
    seconds(0.3);  // runs off the end
    EXPECT_FALSE(s.playing());
    EXPECT_FLOAT_EQ(s.position(), 0.0f);

    s.loop = true;
    s.play();
    // A looping source wraps round: 1.3 s into a clip of 1.0 s is position 0.3.
    seconds(1.3);
    EXPECT_TRUE(s.playing());
    EXPECT_NEAR(s.position(), 0.3f, 1e-3);
    // A position set by hand wraps in the same way: 0.9 + 0.2 = 1.1, which is 0.1 into the next
    // round.
    s.setPosition(0.9f);
    seconds(0.2);
    EXPECT_NEAR(s.position(), 0.1f, 1e-3);
    s.stop();
    EXPECT_FALSE(s.playing());
}

// The source has no clip of its own here, so `playing()` is true through the one-shots alone.
// After 0.4 s the 0.3 s sound is done and the 0.6 s one remains; after 0.7 s both are gone. A null
// clip adds nothing to the count.
TEST_F(Audio, OneShotsPlayOverTheClipUntilTheirEnd) {
    SoundSource& s = source();
    s.playOnce(constantClip(0.3f));
    s.playOnce(constantClip(0.6f), 0.5f);
    s.playOnce(nullptr);
    EXPECT_TRUE(s.playing());
    EXPECT_EQ(s.oneShotCount(), 2u);
    seconds(0.4);
    EXPECT_EQ(s.oneShotCount(), 1u);
    EXPECT_TRUE(s.playing());
    seconds(0.3);
    EXPECT_EQ(s.oneShotCount(), 0u);
    EXPECT_FALSE(s.playing());

    s.playOnce(constantClip(5.0f));
    // Stopping the source drops its running one-shots too, even one with almost all of its 5 s
    // left.
    s.stop();
    EXPECT_EQ(s.oneShotCount(), 0u);
}

TEST_F(Audio, SourcesOnInactiveObjectsOrDisabledStopAndPlayOnAwakeStarts) {
    auto& object = SceneObject::create("speaker");
    // Inactive while the component is added, so the clip is in place before the source wakes.
    // `autoPlay` is left at its default, unlike in `source()`.
    object.setActive(false);
    auto& s = object.addComponent<SoundSource>();
    s.clip = constantClip(2.0f);
    object.setActive(true);  // enabled with a clip: plays on awake
    EXPECT_TRUE(s.playing());
    seconds(0.5);
    object.setActive(false);
    EXPECT_FALSE(s.playing());
}

TEST_F(Audio, MixingAddsSourcesWithVolumeAndGroupGain) {
    std::vector<float> heard;
    // The new system is constructed before the assignment destroys the old one.
    audio_ = std::make_unique<AudioSystem>(runtime_, std::make_unique<CaptureBackend>(&heard));
    auto mixer = Mixer::create("mix");
    MixerGroup* music = mixer->addGroup("Master/Music");
    ASSERT_TRUE(mixer->exposeParameter("MusicVolume", "Master/Music"));

    SoundSource& a = source();
    a.clip = constantClip(10.0f, 0.25f);
    a.volume = 0.5f;
    a.play();
    SoundSource& b = source();
    b.clip = constantClip(10.0f, 0.5f, 2);
    b.group = music;
    b.play();
    audio_->advance(480);
    ASSERT_EQ(heard.size(), 960u);
    // Source `a` gives 0.25 * 0.5 = 0.125 and `b` gives 0.5 at full group gain, 0.625 in all.
    // Index 100 is the left sample of frame 50.
    EXPECT_NEAR(heard[100], 0.25f * 0.5f + 0.5f, 1e-5);

    // The gain is 10^(dB/20), so -6.0206 dB is about 0.5. Only `b` plays through the group: its
    // 0.5 drops to 0.25 while `a` stays at 0.125.
    ASSERT_TRUE(mixer->setParameter("MusicVolume", -6.0206f));  // half
    heard.clear();
    audio_->advance(10);
    EXPECT_NEAR(heard[5], 0.125f + 0.25f, 1e-4);
    // -80 dB must be full silence. The plain formula would give a gain of 0.0001 and leave 0.00005
    // of `b` in the sum, more than the tolerance below allows.
    mixer->setParameter("MusicVolume", -80.0f);
    heard.clear();
    audio_->advance(10);
    EXPECT_NEAR(heard[5], 0.125f, 1e-5);

    // With the parameter reset, the sum would be 0.5 * 4 + 0.125 = 2.125, and the output is held
    // at 1.
    b.volume = 4.0f;  // loud sums clip at full scale
    mixer->resetParameter("MusicVolume");
    heard.clear();
    audio_->advance(10);
    EXPECT_FLOAT_EQ(heard[5], 1.0f);
}

// How an exposed parameter's level in decibels turns into a group's gain.
struct LevelCase {
    float db;
    float gain;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << c.db << " dB";
}

class MixerLevels : public Audio, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MixerLevels, ExposedParametersSetTheGroupVolumeAndItsChildren) {
    auto mixer = Mixer::create("mix");
    MixerGroup* effects = mixer->addGroup("Master/Effects");
    MixerGroup* army = mixer->addGroup("Master/Effects/Army");
    mixer->exposeParameter("EffectSound", "Master/Effects");
    ASSERT_TRUE(mixer->setParameter("EffectSound", GetParam().db));
    EXPECT_NEAR(effects->gain(), GetParam().gain, 1e-4);
    // The child has no level of its own, so its gain is what it inherits from the parent. The
    // master group above them stays at 1.
    EXPECT_NEAR(army->gain(), GetParam().gain, 1e-4);
    EXPECT_FLOAT_EQ(mixer->group("Master")->gain(), 1.0f);
    // The stored level is the clamped one: -200 reads back as -80, and 40 reads back as 20, whose
    // gain is 10^(20/20) = 10.
    EXPECT_FLOAT_EQ(*mixer->getParameter("EffectSound"), std::clamp(GetParam().db, -80.0f, 20.0f));
}

INSTANTIATE_TEST_SUITE_P(Decibels, MixerLevels,
                         ::testing::Values(LevelCase{0.0f, 1.0f}, LevelCase{-20.0f, 0.1f},
                                           LevelCase{-6.0206f, 0.5f}, LevelCase{6.0206f, 2.0f},
                                           LevelCase{-80.0f, 0.0f}, LevelCase{-200.0f, 0.0f},
                                           LevelCase{40.0f, 10.0f}));

TEST_F(Audio, MixerGroupsMatchByPathUnderMaster) {
    auto mixer = Mixer::fromJson(nlohmann::json::parse(R"({
        "groups": ["Master/Music", "Master/Effects/Army", "Master/Effects/Other"],
        "parameters": {"ArmySound": "Master/Effects/Army", "OtherSound": "Master/Effects/Other"}
    })"));
    ASSERT_TRUE(mixer);
    std::vector<std::string> all;
    for (auto* g : mixer->findGroups("Master"))
        all.push_back(g->path());
    // "Master/Effects" is not in the document; it is created as the parent of "Army". Parents come
    // before their children in the result.
    EXPECT_EQ(all, (std::vector<std::string>{"Master", "Master/Music", "Master/Effects",
                                             "Master/Effects/Army", "Master/Effects/Other"}));
    EXPECT_EQ(mixer->findGroups("Master/Effects").size(), 3u);
    // Paths match by whole segments, so the beginning of a group's name finds nothing.
    EXPECT_EQ(mixer->findGroups("Master/Eff").size(), 0u);
    EXPECT_EQ(mixer->group("Master/Music")->name(), "Music");
    EXPECT_EQ(mixer->group("Master/Music")->parent(), mixer->group("Master"));
    EXPECT_FALSE(mixer->setParameter("Missing", 0.0f));
    EXPECT_FALSE(mixer->getParameter("Missing"));
    EXPECT_EQ(mixer->addGroup("Elsewhere/Music"), nullptr);

    // The mixer owns its groups: destroying it makes a handle to one of them test as false.
    Ref<MixerGroup> handle(mixer->group("Master/Music"));
    destroyNow(*mixer);
    EXPECT_FALSE(handle);
}

// Four faults that each refuse the whole document: a group outside Master, a parameter for a group
// that does not exist, a group that is not a string, and a top level that is not an object.
TEST_F(Audio, MalformedMixerDocumentsLoadAsNone) {
    log::ScopedCapture capture;
    EXPECT_FALSE(Mixer::fromJson(nlohmann::json::parse(R"({"groups": ["Music"]})")));
    EXPECT_FALSE(
        Mixer::fromJson(nlohmann::json::parse(R"({"parameters": {"Volume": "Master/Nowhere"}})")));
    EXPECT_FALSE(Mixer::fromJson(nlohmann::json::parse(R"({"groups": [3]})")));
    EXPECT_FALSE(Mixer::fromJson(nlohmann::json::parse("[]")));
    EXPECT_TRUE(capture->contains("Mixer '': group 'Music' is not under Master"));
}

}  // namespace
