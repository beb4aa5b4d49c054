// The engine layers the app wires in, as `cityclient script` and `run` reach them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "engine/assets/Image.h"
#include "support/Files.h"
#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

// Runs `cityclient ARGS` and returns its exit status and both streams.
test::BinaryRun runCityclient(const std::string& args) {
    return test::runBinary(std::string("'") + CITYCLIENT_BINARY + "' " + args);
}

// Runs `cityclient script OPTIONS FILE` on `source` written to a fresh
// temporary file named after `name`, which is removed again.
test::BinaryRun runScript(const std::string& name, const std::string& options,
                          const std::string& source) {
    const fs::path file =
        fs::temp_directory_path() /
        ("cityclient-" + name + "-" + std::to_string(std::random_device()()) + ".lua");
    std::ofstream(file) << source;
    test::BinaryRun run = runCityclient("script " + options + " '" + file.string() + "'");
    fs::remove(file);
    return run;
}

TEST(EngineLayersScript, AddsLayerComponentsByTypeNameAndReadsThemBack) {
    const auto [status, output] = runScript("layers", "--frames 2", R"(
        local block = SceneObject('Block')
        block.tag = 'MainCamera'
        local camera = block:AddComponent('Camera')
        camera.orthographicSize = 2.5
        local sprite = block:AddComponent('SpriteDrawable')
        sprite.drawOrder = 7
        local box = block:AddComponent('BoxCollider')
        box.size = Vector2(4, 2)
        local hit = Physics.ColliderAt(Vector2(1.5, 0.5))
        print('camera', Camera.main.orthographicSize, 'order', sprite.drawOrder,
              'box', box.size.x, box.size.y, 'hit', hit == box)
        UpdateBeat:Add(function() print('frame', FrameTime.frame, camera.heightPixels > 0) end))");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("camera\t2.5\torder\t7\tbox\t4\t2\thit\ttrue"), std::string::npos)
        << output;
    EXPECT_NE(output.find("frame\t2\ttrue"), std::string::npos) << output;
}

// Script runs have the UI stage: elements are made and hit-tested, and a
// run without --frames waits for the stage's timers.
TEST(EngineLayersScript, BuildsUiOnTheStageAndWaitsForItsTimers) {
    const auto [status, output] = runScript("ui", "--time-limit 5", R"(
        local stage = UiStage.current
        local ok = UiButton.New()
        ok.name = 'ok'
        ok.size = Vector2(40, 20)
        stage:AddChild(ok)
        print('hit', stage:HitTest(5, 5).name, stage.cameraObject.name)
        stage:After(0.2, function() print('timer done', FrameTime.frame > 1) end))");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("hit\tok\tStage Camera"), std::string::npos) << output;
    EXPECT_NE(output.find("timer done\ttrue"), std::string::npos) << output;
}

// Script runs have a shared gesture hub on their loop, so scripts can register recognisers.
TEST(EngineLayersScript, RegistersRecognisersWithTheSharedGestureHub) {
    const auto [status, output] = runScript("gestures", "--frames 1", R"(
        local pan = PanRecogniser.New()
        GestureHub.Add(pan)
        print('hub', GestureHub.exists, GestureHub.count, GestureHub.Contains(pan),
              pan.state == GestureState.Possible))");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("hub\ttrue\t1\ttrue\ttrue"), std::string::npos) << output;
}

struct DemoRun {
    int status;
    std::string output;
    std::optional<engine::Image> shot;  // the last frame; none when it was not written
};

// Runs the demo package for `frames` frames on a SCREEN (WxH) sized screen
// with its data in a fresh temporary folder named after `name`, removed again.
DemoRun runDemo(const std::string& name, const std::string& screen, int frames) {
    const fs::path dir = fs::temp_directory_path() /
                         ("cityclient-" + name + "-" + std::to_string(std::random_device()()));
    const fs::path shot = dir / (name + ".png");
    const auto [status, output] =
        runCityclient("run --package '" + std::string(CITY_BUILD_DIR) + "/content/demo' --data '" +
                      (dir / "data").string() + "' --screen " + screen + " --frames " +
                      std::to_string(frames) + " --screenshot '" + shot.string() + "'");
    const std::vector<uint8_t> bytes = test::readBytes(shot);
    fs::remove_all(dir);
    return {status, output, engine::Image::decode(bytes)};
}

// How many pixels show each colour (0xRRGGBB).
std::map<uint32_t, int> colourCounts(const engine::Image& image) {
    std::map<uint32_t, int> counts;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const uint8_t* p = image.pixels.data() + i;
        ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
    }
    return counts;
}

// The demo's last frame shows its camera's sky and the city block from its
// bundle: building facades (their texture's light grey under each tint), the
// road and the car.
TEST(DemoScene, TheLastFrameShowsTheCityBlockUnderTheSky) {
    const auto [status, output, image] = runDemo("demo", "480x270", 120);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("City block shown:"), std::string::npos) << output;
    ASSERT_TRUE(image) << output;

    std::map<uint32_t, int> counts = colourCounts(*image);
    const struct {
        const char* what;
        uint32_t rgb;
    } colours[] = {
        {"sky", 0x9FD3F2},
        {"road", 0x46484E},
        {"car body", 0xDC3232},
    };
    for (const auto& colour : colours)
        EXPECT_GT(counts[colour.rgb], 0) << colour.what;
    // Every colour the scene draws comes from its textures and tints; a black
    // frame or a sky alone means the camera or the block is missing.
    EXPECT_EQ(counts[0x000000], 0);
    EXPECT_GE(counts.size(), 20u);
}

// Over the street the main script shows the Demo UI package's panel at
// (24,24), 320 x 200 stage pixels: its diamond icon from the loader, its
// button's face, and the street still visible beside it.
TEST(DemoScene, TheMainScriptShowsItsUiPanelOverTheStreet) {
    const auto [status, output, image] = runDemo("hud", "480x270", 30);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Hud shown:"), std::string::npos) << output;
    ASSERT_TRUE(image) << output;
    auto rgb = [&](int x, int y) {
        const uint8_t* p = image->pixels.data() + (static_cast<size_t>(y) * image->width + x) * 4;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } pixels[] = {
        {"icon centre", 24 + 160, 24 + 92, 0xFFDC28},
        {"button face", 24 + 160, 24 + 163, 0xFA961E},
        {"panel border", 25, 100, 0xC8DCFF},
        {"sky right of the panel", 400, 10, 0x9FD3F2},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(rgb(p.x, p.y), p.rgb) << p.what;
}

// Right of it the main script shows the UI extensions: the carousel's tiles,
// the scratch card's cover and the chat line's emoji pictures (the codes
// through the emoji parser, the typed heart through the field's emoji table).
TEST(DemoScene, TheMainScriptShowsTheUiExtensionsPanel) {
    const auto [status, output, image] = runDemo("ext", "960x540", 30);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Extras shown:"), std::string::npos) << output;
    ASSERT_TRUE(image) << output;
    std::map<uint32_t, int> counts = colourCounts(*image);
    const struct {
        const char* what;
        uint32_t rgb;
        int atLeast;
    } colours[] = {
        {"carousel tiles", 0xFABE6E, 4 * 40 * 40},
        {"scratch card cover", 0xD6AA3C, 1000},
        {"emoji faces", 0xFAC828, 2 * 100},
        {"heart", 0xDC2846, 100},
    };
    for (const auto& colour : colours)
        EXPECT_GE(counts[colour.rgb], colour.atLeast) << colour.what;
}

}  // namespace
