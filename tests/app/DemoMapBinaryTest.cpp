// The demo's city map in scripted runs of the player: the map replaces the
// street, its events reach the demo's script, and the scripted taps land on
// the shop and the park. After the city the sea map is shown and a scripted
// voyage sails it.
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

// What one run leaves for the tests. When the screenshot is missing or cannot be decoded, colours
// stays empty, which some tests check first so that it is not mistaken for a missing colour.
struct DemoRun {
    int status = -1;
    std::string output;
    std::map<uint32_t, int> colours;  // 0xRRGGBB -> pixels
};

// Runs the demo package for `frames` frames at 960 x 540 and counts the
// colours of its last frame.
DemoRun runDemo(int frames) {
    // The random suffix keeps runs apart and gives each one a data directory with nothing in it
    // from earlier runs. The directory is not created here; the client only receives paths beneath
    // it.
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
    // The screenshot is already in memory, so the directory can go before decoding.
    fs::remove_all(dir);
    if (const auto image = engine::Image::decode(bytes))
        for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
            // Pixels are four bytes each and the fourth is ignored: bytes 60 A8 50 count as
            // 0x60A850, whatever follows them.
            const uint8_t* p = image->pixels.data() + i;
            ++run.colours[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
        }
    return run;
}

// Colours come from the last frame only, while the log covers the whole run. The colours are
// matched exactly, so a blended or slightly different shade does not count.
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
    // One pixel of a colour is enough to pass.
    for (const auto& colour : expected)
        EXPECT_GT(run.colours.count(colour.rgb) ? run.colours.at(colour.rgb) : 0, 0) << colour.what;
    // count on the map tells only whether the colour occurs, 0 or 1, not how many pixels have it.
    EXPECT_EQ(run.colours.count(0x9FD3F2), 0u)
        << "the sky shows: the ground does not cover the view";
    EXPECT_EQ(run.colours.count(0xDC3232), 0u) << "the street's car still shows";
}

// A longer run than the one above, so that nightfall and both taps fall within its frames. First
// positions in the log stand for the order of events.
TEST(DemoMap, NightFallsAndTheScriptedTapsReachTheShopAndThePark) {
    const DemoRun run = runDemo(420);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    const size_t night = out.find("City map: night");
    const size_t shop = out.find("Tapped building Shop");
    const size_t park = out.find("Map event OnClickDepartmentArea 5");
    // These must stop the test: npos is the largest size_t, so a missing park line would otherwise
    // pass as coming after the shop.
    ASSERT_NE(night, std::string::npos) << out;
    ASSERT_NE(shop, std::string::npos) << out;
    ASSERT_NE(park, std::string::npos) << out;
    EXPECT_LT(night, shop);
    EXPECT_LT(shop, park);
    // A tap that landed on another building would show up here, even if the shop was tapped as
    // well.
    EXPECT_EQ(out.find("Tapped building Bank"), std::string::npos) << out;
    EXPECT_EQ(out.find("Tapped building Tower"), std::string::npos) << out;
    EXPECT_EQ(run.colours.count(0xEBBE78), 0u) << "the shop's day image still shows at night";
}

// Pixels of one colour, 0 when it does not occur. The lookup comes first because at() throws for
// an absent key.
size_t count(const DemoRun& run, uint32_t rgb) {
    return run.colours.count(rgb) ? static_cast<size_t>(run.colours.at(rgb)) : 0u;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// Frame 620 has to fall while the ship is halted at the harbour, since the opened harbour and the
// event are looked for in that frame alone. A change in the script's timing can therefore break
// this test.
TEST(DemoSea, AfterTheCityTheShipHaltsAtTheHarbourUnderTheFog) {
    const DemoRun run = runDemo(620);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Map event OnSetMapFinished -1 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Sea map: 28 obstacle cells"), std::string::npos) << run.output;
    ASSERT_FALSE(run.colours.empty()) << run.output;
    const struct {
        const char* what;
        uint32_t rgb;
    } expected[] = {
        {"open water around the ship", 0x2E6FA8},
        {"fog over the water", 0x12223C},
        {"the ship's hull", 0x8A5A2B},
        {"the harbour opened at its stop", 0xF2B233},
        {"the random event shown at the ship", 0xCFE8F5},
    };
    for (const auto& colour : expected)
        EXPECT_GT(count(run, colour.rgb), 0u) << colour.what;
    EXPECT_EQ(count(run, 0x60A850), 0u) << "the city's ground still shows";
}

// Only the log is judged here; 990 frames must be enough for the voyage to reach its last line.
TEST(DemoSea, TheScriptedVoyageStopsOnceTapsTheFortAndSailsRoundTheIslands) {
    const DemoRun run = runDemo(990);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    const size_t city = out.find("Map event OnSetMapFinished 0 0");
    const size_t sea = out.find("Map event OnSetMapFinished -1 1");
    const size_t stop = out.find("Map event StopNpc harbour");
    const size_t fort = out.find("Map event OnSeaNpc fort false");
    const size_t done = out.find("Sea voyage done: ship at (8, 3)");
    ASSERT_NE(city, std::string::npos) << out;
    ASSERT_NE(sea, std::string::npos) << out;
    ASSERT_NE(stop, std::string::npos) << out;
    ASSERT_NE(fort, std::string::npos) << out;
    ASSERT_NE(done, std::string::npos) << out;
    EXPECT_LT(city, sea);
    EXPECT_LT(sea, stop);
    EXPECT_LT(stop, fort);
    EXPECT_LT(fort, done);
    // The text leaves out the name, so a stop at any other place would raise the count above the
    // one harbour stop.
    EXPECT_EQ(occurrences(out, "Map event StopNpc"), 1u) << out;
    EXPECT_EQ(occurrences(out, "Map event OnSeaNpc"), 1u) << out;
}

}  // namespace
