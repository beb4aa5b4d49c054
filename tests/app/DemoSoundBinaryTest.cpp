// The demo's sound as SDL's disk audio driver writes it from a real-time run
// of the player with --audio: its music, and only its effects once the stored
// music switch is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/settings/SettingsStore.h"
#include "support/RunBinary.h"
#include "support/ToneMeter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr size_t kChunk = kRate / 10;
// The demo tune's first note (C4) and its fifth note (G4).
constexpr double kFirstNote = 261.63, kLaterNote = 392.0;
// The effect played when the intro video ends.
constexpr double kChime = 880.0;

class DemoSound : public ::testing::Test {
protected:
    DemoSound()
        : dir_(fs::temp_directory_path() /
               ("cityclient-sound-" + std::to_string(std::random_device()()))) {
        fs::create_directories(dir_ / "data");
    }
    ~DemoSound() override { fs::remove_all(dir_); }

    void storeSwitch(const char* key, int value) {
        engine::SettingsStore store(dir_ / "data");
        store.setInt(key, value);
        ASSERT_TRUE(store.save());
    }
    // Three seconds of the demo in real time; the left channel the driver wrote.
    std::vector<float> run() {
        const fs::path mix = dir_ / "mix.raw";
        const test::BinaryRun outcome =
            test::runBinary("env -u CITY_GAME_SERVER SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                            mix.string() + "' '" + CITYCLIENT_BINARY + "' run --package '" +
                            CITY_BUILD_DIR + "/content/demo' --data '" + (dir_ / "data").string() +
                            "' --screen 480x270 --frames 180 --paced --audio");
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        output_ = outcome.output;
        return test::readLeftChannel(mix);
    }

    fs::path dir_;
    std::string output_;
};

// The tune plays C4 for its first half second and G4 from its second second
// for half a second.
TEST_F(DemoSound, TheMusicIsHeardNoteByNote) {
    const std::vector<float> left = run();
    ASSERT_GE(left.size(), kChunk * 5) << output_;
    auto level = [&](size_t at, double hz) { return test::toneLevel(left, at, kChunk, hz, kRate); };
    // The first chunk, in steps of 10 ms, that is the first note's.
    size_t start = 0;
    while (start + kChunk < left.size() && level(start, kFirstNote) < 0.06f)
        start += kRate / 100;
    ASSERT_LT(start + 2 * kRate, left.size()) << "the first note was not heard\n" << output_;
    EXPECT_LT(level(start, kLaterNote), level(start, kFirstNote) / 4);
    // G4 at its loudest in the second after the first note's half second
    // (the driver may have slipped in a moment of silence when a frame ran late).
    size_t later = start + kRate * 9 / 10;
    for (size_t at = later; at < start + kRate * 19 / 10 && at + kChunk < left.size();
         at += kRate / 100)
        if (level(at, kLaterNote) > level(later, kLaterNote)) later = at;
    EXPECT_GT(level(later, kLaterNote), 0.06f);
    EXPECT_LT(level(later, kFirstNote), 0.02f);
}

// With music off, the tune and the video's sound are silent; the chime the
// demo plays when the two-second video ends is still heard.
TEST_F(DemoSound, TheStoredMusicSwitchSilencesMusicAndVideoButNotEffects) {
    storeSwitch("CityClient_BackSound", 0);
    const std::vector<float> left = run();
    ASSERT_GE(left.size(), kChunk * 5) << output_;
    EXPECT_NE(output_.find("Playback: music    off"), std::string::npos) << output_;
    ASSERT_NE(output_.find("Playback: intro video finished"), std::string::npos) << output_;
    size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 1e-4f)
        ++first;
    ASSERT_LT(first + kChunk, left.size()) << "the chime was not heard\n" << output_;
    EXPECT_GE(first, static_cast<size_t>(1.5 * kRate)) << "sound before the video's end";
    // The chime at its loudest just after it starts (a late frame may have had
    // the driver slip in a moment of silence).
    float chime = 0.0f;
    for (size_t at = first; at < first + kRate / 4 && at + kChunk < left.size(); at += kRate / 100)
        chime = std::max(chime, test::toneLevel(left, at, kChunk, kChime, kRate));
    EXPECT_GT(chime, 0.1f);
    EXPECT_LT(test::toneLevel(left, first, kChunk, kFirstNote, kRate), 0.01f);
}

}  // namespace
