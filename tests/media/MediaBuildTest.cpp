/*
 * Runs the media build tools against a temporary folder and checks what they leave on disk. The
 * writers report through a returned string, empty on success and an error text otherwise. Good
 * output is read back with the sound and video decoders, and the bundle plan is parsed again to
 * see what was added. Refused input must leave neither a result nor a ".partial" file, and an
 * existing plan must keep its text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Sound.h"
#include "media/VideoDecoder.h"
#include "media/build/DemoMedia.h"
#include "media/build/VideoWriter.h"
#include "support/Files.h"

namespace city {
namespace {

namespace fs = std::filesystem;

using ::test::readText;

// Gives each test a folder of its own under a random name and removes it with its contents
// afterwards, even when an assertion ended the test early.
class MediaBuildTest : public ::testing::Test {
protected:
    MediaBuildTest()
        : dir_(fs::temp_directory_path() /
               ("city-media-build-" + std::to_string(std::random_device()()))) {
        fs::create_directories(dir_);
    }
    ~MediaBuildTest() override { fs::remove_all(dir_); }

    // Picture and sound sources that work for any settings, so a failed write can only come from
    // the settings or the path.
    static void grey(int, std::span<uint8_t> rgb) { std::fill(rgb.begin(), rgb.end(), 128); }
    static float quiet(double) { return 0.0f; }

    fs::path dir_;
};

TEST_F(MediaBuildTest, BadSettingsOrAFolderThatIsNotThereWriteNothing) {
    struct Case {
        const char* what;
        VideoWriter::Settings settings;
        fs::path file;
    };
    const fs::path file = dir_ / "out.mkv";
    // Each case changes one thing and leaves the other settings at their defaults; the last keeps
    // them all and has only a bad path.
    const Case cases[] = {
        {"no width", {.width = 0}, file},
        {"negative height", {.height = -48}, file},
        {"no rate", {.fps = 0}, file},
        {"no pictures", {.frames = 0}, file},
        {"missing folder", {}, dir_ / "missing" / "out.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(VideoWriter::write(c.file, c.settings, grey, quiet), "");
        EXPECT_FALSE(fs::exists(c.file));
        // The name with ".partial" added is checked too, so a refused write leaves no half-made
        // file behind.
        EXPECT_FALSE(fs::exists(c.file.string() + ".partial"));
    }
}

TEST_F(MediaBuildTest, TheDemoMediaDecodeAndTheirBundleIsAdded) {
    // The plan starts with an unrelated key and bundle, and both must survive when the sound
    // bundle is added.
    std::ofstream(dir_ / "bundles.json") << R"({"baseScripts": true, "bundles": {"a": []}})";
    ASSERT_EQ(DemoMedia::write(dir_), "");

    const auto plan = nlohmann::json::parse(readText(dir_ / "bundles.json"));
    EXPECT_TRUE(plan["baseScripts"].get<bool>());
    EXPECT_TRUE(plan["bundles"].contains("a"));
    const auto& sound = plan["bundles"][DemoMedia::kSoundBundle];
    ASSERT_EQ(sound.size(), 4u);
    for (const auto& entry : sound) {
        SCOPED_TRACE(entry.dump());
        EXPECT_EQ(entry["type"], "audio");
        const std::string bytes = readText(dir_ / entry["file"].get<std::string>());
        const auto clip = engine::Sound::decode(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->frames(), 0u);
    }
    EXPECT_EQ(sound[0]["name"], "music");

    VideoDecoder decoder((dir_ / DemoMedia::kVideo).string());
    int pictures = 0;
    for (;;) {
        // Waiting before each `pop` means an empty result is the end of the film and not a decoder
        // that is merely behind.
        decoder.waitForFrames(1);
        auto frame = decoder.pop();
        if (!frame) break;
        EXPECT_EQ(frame->width, DemoMedia::kVideoWidth);
        EXPECT_EQ(frame->height, DemoMedia::kVideoHeight);
        ++pictures;
    }
    // The loop also stops when decoding fails, so the state is what tells a normal end from an
    // error.
    EXPECT_EQ(decoder.state(), VideoDecoder::State::Ended) << decoder.error();
    EXPECT_EQ(pictures, DemoMedia::kVideoFrames);
}

TEST_F(MediaBuildTest, AFolderThatHasTheSoundBundleOrNoPlanIsRefusedUnchanged) {
    const std::string already = R"({"bundles": {"demo/sound": []}})";
    const struct {
        const char* what;
        const char* plan;  // nullptr: no bundles.json
    } cases[] = {
        {"bundle already there", already.c_str()},
        {"no bundles object", R"({"bundles": []})"},
        {"not JSON", "{"},
        {"no plan", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's plan; without this the "no plan" case would find the broken
        // one before it.
        fs::remove(dir_ / "bundles.json");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // `write` reads it.
        if (c.plan) std::ofstream(dir_ / "bundles.json") << c.plan;
        EXPECT_NE(DemoMedia::write(dir_), "");
        if (c.plan) {
            // Compared as text, not as parsed JSON, so even rewriting the same content in another
            // layout would fail.
            EXPECT_EQ(readText(dir_ / "bundles.json"), c.plan);
        }
        EXPECT_FALSE(fs::exists(dir_ / "bundles.json.partial"));
    }
}

}  // namespace
}  // namespace city
