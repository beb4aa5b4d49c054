// The demo's city map in scripted runs of the player: the map replaces the
// street, its events reach the demo's script, and the scripted taps land on
// the shop and the park.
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

struct DemoRun {
    int status = -1;
    std::string output;
    std::map<uint32_t, int> colours;  // 0xRRGGBB -> pixels
};

// Runs the demo package for `frames` frames at 960 x 540 and counts the
// colours of its last frame.
DemoRun runDemo(int frames) {
    const fs::path dir =
        fs::temp_directory_path() / ("cityclient-map-" + std::to_string(std::random_device()()));
    const fs::path shot = dir / "map.png";
    const auto [status, output] = test::runBinary(
        std::string("'") + CITYCLIENT_BINARY + "' run --package '" + CITY_BUILD_DIR +
        "/content/demo' --data '" + (dir / "data").string() + "' --screen 960x540 --frames " +
        std::to_string(frames) + " --screenshot '" + shot.string() + "'");
    DemoRun run{status, output, {}};
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    fs::remove_all(dir);
    if (const auto image = engine::Image::decode(bytes))
        for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
            const uint8_t* p = image->pixels.data() + i;
            ++run.colours[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
        }
    return run;
}

TEST(DemoMap, OpensAfterTheStreetWithItsBuildingsUnderTheView) {
    const DemoRun run = runDemo(250);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Map event OnSetMapFinished 0 0"), std::string::npos) << run.output;
    ASSERT_FALSE(run.colours.empty()) << run.output;
    const struct {
        const char* what;
        uint32_t rgb;
    } expected[] = {
        {"ground", 0x60A850},
        {"ground checker", 0x68B058},
        {"shop facade by day", 0xEBBE78},
        {"firework", 0xFFD23C},
    };
    for (const auto& colour : expected)
        EXPECT_GT(run.colours.count(colour.rgb) ? run.colours.at(colour.rgb) : 0, 0) << colour.what;
    EXPECT_EQ(run.colours.count(0x9FD3F2), 0u)
        << "the sky shows: the ground does not cover the view";
    EXPECT_EQ(run.colours.count(0xDC3232), 0u) << "the street's car still shows";
}

TEST(DemoMap, NightFallsAndTheScriptedTapsReachTheShopAndThePark) {
    const DemoRun run = runDemo(420);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    const size_t night = out.find("City map: night");
    const size_t shop = out.find("Tapped building Shop");
    const size_t park = out.find("Map event OnClickDepartmentArea 5");
    ASSERT_NE(night, std::string::npos) << out;
    ASSERT_NE(shop, std::string::npos) << out;
    ASSERT_NE(park, std::string::npos) << out;
    EXPECT_LT(night, shop);
    EXPECT_LT(shop, park);
    EXPECT_EQ(out.find("Tapped building Bank"), std::string::npos) << out;
    EXPECT_EQ(out.find("Tapped building Tower"), std::string::npos) << out;
    EXPECT_EQ(run.colours.count(0xEBBE78), 0u) << "the shop's day image still shows at night";
}

}  // namespace
