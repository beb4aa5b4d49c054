// The engine layers the app wires in, as `cityclient script` and `run` reach them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "engine/assets/Image.h"
#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

// Runs `cityclient ARGS` and returns its exit status and both streams.
test::BinaryRun runCityclient(const std::string& args) {
    return test::runBinary(std::string("'") + CITYCLIENT_BINARY + "' " + args);
}

TEST(EngineLayersScript, AddsLayerComponentsByTypeNameAndReadsThemBack) {
    const fs::path file = fs::temp_directory_path() /
                          ("cityclient-layers-" + std::to_string(std::random_device()()) + ".lua");
    std::ofstream(file) << R"(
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
        UpdateBeat:Add(function() print('frame', FrameTime.frame, camera.heightPixels > 0) end))";
    const auto [status, output] = runCityclient("script --frames 2 '" + file.string() + "'");
    fs::remove(file);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("camera\t2.5\torder\t7\tbox\t4\t2\thit\ttrue"), std::string::npos)
        << output;
    EXPECT_NE(output.find("frame\t2\ttrue"), std::string::npos) << output;
}

// Script runs have the UI stage: elements are made and hit-tested, and a
// run without --frames waits for the stage's timers.
TEST(EngineLayersScript, BuildsUiOnTheStageAndWaitsForItsTimers) {
    const fs::path file = fs::temp_directory_path() /
                          ("cityclient-ui-" + std::to_string(std::random_device()()) + ".lua");
    std::ofstream(file) << R"(
        local stage = UiStage.current
        local ok = UiButton.New()
        ok.name = 'ok'
        ok.size = Vector2(40, 20)
        stage:AddChild(ok)
        print('hit', stage:HitTest(5, 5).name, stage.cameraObject.name)
        stage:After(0.2, function() print('timer done', FrameTime.frame > 1) end))";
    const auto [status, output] = runCityclient("script --time-limit 5 '" + file.string() + "'");
    fs::remove(file);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("hit\tok\tStage Camera"), std::string::npos) << output;
    EXPECT_NE(output.find("timer done\ttrue"), std::string::npos) << output;
}

// Script runs have a shared gesture hub on their loop, so scripts can register recognisers.
TEST(EngineLayersScript, RegistersRecognisersWithTheSharedGestureHub) {
    const fs::path file =
        fs::temp_directory_path() /
        ("cityclient-gestures-" + std::to_string(std::random_device()()) + ".lua");
    std::ofstream(file) << R"(
        local pan = PanRecogniser.New()
        GestureHub.Add(pan)
        print('hub', GestureHub.exists, GestureHub.count, GestureHub.Contains(pan),
              pan.state == GestureState.Possible))";
    const auto [status, output] = runCityclient("script --frames 1 '" + file.string() + "'");
    fs::remove(file);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("hub\ttrue\t1\ttrue\ttrue"), std::string::npos) << output;
}

std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo's last frame shows its camera's sky and the city block from its
// bundle: building facades (their texture's light grey under each tint), the
// road and the car.
TEST(DemoScene, TheLastFrameShowsTheCityBlockUnderTheSky) {
    const fs::path dir =
        fs::temp_directory_path() / ("cityclient-demo-" + std::to_string(std::random_device()()));
    const fs::path shot = dir / "demo.png";
    const auto [status, output] =
        runCityclient("run --package '" + std::string(CITY_BUILD_DIR) + "/content/demo' --data '" +
                      (dir / "data").string() + "' --screen 480x270 --frames 120 --screenshot '" +
                      shot.string() + "'");
    const std::vector<uint8_t> bytes = readBytes(shot);
    fs::remove_all(dir);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("City block shown:"), std::string::npos) << output;
    const auto image = engine::Image::decode(bytes);
    ASSERT_TRUE(image) << output;

    std::map<uint32_t, int> counts;
    for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        const uint8_t* p = image->pixels.data() + i;
        ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
    }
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
    const fs::path dir =
        fs::temp_directory_path() / ("cityclient-hud-" + std::to_string(std::random_device()()));
    const fs::path shot = dir / "hud.png";
    const auto [status, output] =
        runCityclient("run --package '" + std::string(CITY_BUILD_DIR) + "/content/demo' --data '" +
                      (dir / "data").string() + "' --screen 480x270 --frames 30 --screenshot '" +
                      shot.string() + "'");
    const std::vector<uint8_t> bytes = readBytes(shot);
    fs::remove_all(dir);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Hud shown:"), std::string::npos) << output;
    const auto image = engine::Image::decode(bytes);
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
    const fs::path dir =
        fs::temp_directory_path() / ("cityclient-ext-" + std::to_string(std::random_device()()));
    const fs::path shot = dir / "ext.png";
    const auto [status, output] =
        runCityclient("run --package '" + std::string(CITY_BUILD_DIR) + "/content/demo' --data '" +
                      (dir / "data").string() + "' --screen 960x540 --frames 30 --screenshot '" +
                      shot.string() + "'");
    const std::vector<uint8_t> bytes = readBytes(shot);
    fs::remove_all(dir);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Extras shown:"), std::string::npos) << output;
    const auto image = engine::Image::decode(bytes);
    ASSERT_TRUE(image) << output;
    std::map<uint32_t, int> counts;
    for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        const uint8_t* p = image->pixels.data() + i;
        ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
    }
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
