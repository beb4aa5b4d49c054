#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestVideo.h"
#include "media/VideoDecoder.h"
#include "media/build/VideoWriter.h"
#include "support/Files.h"

namespace city {
namespace {

namespace fs = std::filesystem;

// Reads a decoder to its end, taking the sound as the mixer would; the
// reason it failed, or empty when it played through.
std::string playThrough(const fs::path& file) {
    VideoDecoder decoder(file.string(), true, 48000);
    std::thread mixer([&decoder] {
        engine::SoundStream& sound = *decoder.sound();
        for (sound.waitForFrames(1); sound.frames() > 0; sound.waitForFrames(1))
            sound.read(sound.frames(), 1.0f, {});
    });
    for (;;) {
        decoder.waitForFrames(1);
        if (auto frame = decoder.pop()) {
            decoder.recycle(std::move(frame->rgba));
            continue;
        }
        if (decoder.state() == VideoDecoder::State::Failed ||
            (decoder.state() == VideoDecoder::State::Ended && decoder.buffered() == 0))
            break;
    }
    mixer.join();
    return decoder.error();
}

class VideoDecoderLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("city-video-limits-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    fs::path write(const std::string& name, int width, int height, int pictures = 2) {
        const fs::path file = dir_ / name;
        const std::vector<test::Rgb> colours(pictures, test::Rgb{40, 80, 120});
        EXPECT_EQ(test::writeTestVideo(file, colours, 24, width, height), "");
        return file;
    }
    fs::path dir_;
};

TEST_F(VideoDecoderLimitsTest, FilesPastTheLimitsOrNamingOtherFilesAreRefused) {
    struct Case {
        const char* name;
        std::function<fs::path()> file;
        const char* reason;  // the start of the error; empty when it plays
    };
    const Case cases[] = {
        {"a single picture", [&] { return write("single.mkv", 16, 16, 1); }, ""},
        {"a picture just within the limit", [&] { return write("within.mkv", 4096, 4096); }, ""},
        {"more pixels than the limit", [&] { return write("huge.mkv", 4112, 4096); },
         "the pictures are 4112x4096, past the limit"},
        {"a list of other files to play",
         [&] {
             write("other.mkv", 16, 16);
             ::test::writeText(dir_ / "list.mkv", "ffconcat version 1.0\nfile 'other.mkv'\n");
             return dir_ / "list.mkv";
         },
         "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = playThrough(c.file());
        EXPECT_EQ(error.substr(0, std::string(c.reason).size()), c.reason) << error;
        if (*c.reason == '\0') {
            EXPECT_EQ(error, "");
        }
    }
}

}  // namespace
}  // namespace city
