// The demo's race in a scripted run of the player: after the city map and the
// sea voyage the map manager shows the race, the racing camera takes over, the
// script drags the player's car across the road and the race runs to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

TEST(DemoRace, FollowsTheCityMapAndRunsToTheFinish) {
    const fs::path dir =
        fs::temp_directory_path() / ("cityclient-race-" + std::to_string(std::random_device()()));
    const auto [status, out] = test::runBinary(
        std::string("'") + CITYCLIENT_BINARY + "' run --package '" + CITY_BUILD_DIR +
        "/content/demo' --data '" + (dir / "data").string() + "' --screen 540x960 --frames 2200");
    fs::remove_all(dir);
    ASSERT_EQ(status, 0) << out;
    const size_t night = out.find("City map: night");
    const size_t ready = out.find("Map event OnSetMapFinished -1 2");
    const size_t steered = out.find("race:    yidong    PlayerCar");
    const size_t over = out.find("race over:");
    ASSERT_NE(ready, std::string::npos) << out;
    ASSERT_NE(steered, std::string::npos) << out;
    ASSERT_NE(over, std::string::npos) << out;
    EXPECT_LT(night, ready);
    EXPECT_LT(ready, steered);
    EXPECT_LT(steered, over);
    // The road fills the width of a 540 x 960 screen: 10.24 * 960 / 540.
    EXPECT_NE(out.find("race: road ready    -1    2    view height    18.204"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

}  // namespace
