/*
 * Runs the client binary on a tiny generated package and checks how a run presents its picture: as
 * a PNG file or in a window. The fixture writes the package into a temporary folder of its own and
 * builds the `run` arguments from it, while the helper sets the environment that decides whether a
 * display can be found. The PNG is decoded with stb_image, so the pixels are compared rather than
 * the file's bytes. The two failure cases look at the exit code and the printed reason.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

using ClientRun = test::BinaryRun;

// Runs the program with `environment` prefixed (such as "DISPLAY= ").
ClientRun cityclient(const std::string& environment, const std::string& arguments) {
    // Going through `env` lets `environment` hold assignments or `-u NAME` removals. An empty
    // string leaves the environment as the test inherited it.
    return test::runBinary("env " + environment + " " + CITYCLIENT_BINARY + " " + arguments);
}

// A package whose first scene holds one orthographic camera clearing to a colour.
class Presentation : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("cityclient-present-" + std::to_string(std::random_device()()));
        fs::create_directories(root / "package");
        std::ofstream(root / "package" / "scene.json") << R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera",
                             "fields": {"orthographic": true, "backgroundColor": "#336699"}}]}]})";
    }
    void TearDown() override { fs::remove_all(root); }
    // Only `package` exists at this point; the `data` folder is named here but not created by the
    // fixture.
    std::string run(const std::string& more) const {
        return "run --package " + (root / "package").string() + " --data " +
               (root / "data").string() + " " + more;
    }
    fs::path root;
};

TEST_F(Presentation, AScreenshotOfTheLastFrameIsWrittenHeadless) {
    const fs::path shot = root / "last.png";
    ClientRun result =
        cityclient("DISPLAY=", run("--frames 4 --screen 40x30 --screenshot " + shot.string()));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    int width = 0, height = 0, channels = 0;
    // The last argument makes stb_image deliver four channels whatever the file stores, so the
    // index arithmetic below can count on 4 bytes a pixel.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    ASSERT_TRUE(pixels) << result.output;
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    // Checks the first and the last pixel: for 40x30 the last one starts at (1200 - 1) * 4 = 4796.
    // The colour #336699 must come back as 0x33, 0x66, 0x99 with full alpha.
    for (int i : {0, (width * height - 1) * 4})
        EXPECT_EQ((std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}),
                  (std::array<int, 4>{0x33, 0x66, 0x99, 255}));
    stbi_image_free(pixels);
}

TEST_F(Presentation, AScreenshotThatCannotBeWrittenFailsTheRun) {
    // The folder `none` is never created, so the picture has nowhere to go.
    ClientRun result =
        cityclient("", run("--frames 1 --screenshot " + (root / "none" / "x.png").string()));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("cityclient: screenshot: cannot write"), std::string::npos)
        << result.output;
    // The path is checked before the scene loads, not after the whole run.
    EXPECT_EQ(result.output.find("root objects)"), std::string::npos) << result.output;
}

TEST_F(Presentation, AWindowWithoutADisplayFailsWithAClearMessage) {
    // SDL_VIDEODRIVER is removed along with the display variables, because a driver forced by the
    // caller's environment could let the window open without a display.
    ClientRun result =
        cityclient("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", run("--frames 2 --window"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("cityclient: cannot open a window: no display is available"),
              std::string::npos)
        << result.output;
}

}  // namespace
