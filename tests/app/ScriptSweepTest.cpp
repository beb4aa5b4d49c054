// Every member scripts can reach, called with hostile arguments by
// sweep/sweep.lua from the class list `cityclient --dump-api` prints, so a
// new binding is swept as soon as it is bound. The run must end normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

std::string lastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

int memberCount(const fs::path& dump) {
    std::ifstream in(dump);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        count += line.rfind("  ", 0) == 0 && line.rfind("  enum", 0) != 0;
    return count;
}

class ScriptSweep : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("cityclient-sweep-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_ / "data");
        // Bundles where the data folder of a script run (its working folder) has them.
        fs::copy(fs::path(CITY_BUILD_DIR) / "content/demo/StreamingAssets",
                 dir_ / "StreamingAssets", fs::copy_options::recursive);
        // An object template the resource manager loads from the package folder.
        fs::create_directories(dir_ / "Resources");
        std::ofstream(dir_ / "Resources" / "sweep.json") << R"({"objects": [{
            "name": "Template", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}],
            "children": [{"name": "Child", "position": [1, 2, 0],
                          "components": [{"type": "SpriteDrawable"}]}]}]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `cityclient ARGS` in the scratch folder, which is also its home
    // and data folder: hostile file names and settings land there. Every web
    // request goes to a closed loopback port, so hostile addresses never leave
    // the machine.
    test::BinaryRun cityclient(const std::string& args) {
        return test::runBinary("cd '" + dir_.string() + "' && HOME='" + dir_.string() +
                               "' XDG_DATA_HOME='" + (dir_ / "data").string() +
                               "' ALL_PROXY=http://127.0.0.1:9 all_proxy=http://127.0.0.1:9"
                               " http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9"
                               " NO_PROXY= no_proxy= timeout 100 '" +
                               CITYCLIENT_BINARY + "' " + args);
    }

    fs::path dir_;
};

TEST_F(ScriptSweep, EveryBoundMemberSurvivesHostileArguments) {
    const test::BinaryRun dump = cityclient("--dump-api > api.txt");
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    const int members = memberCount(dir_ / "api.txt");
    ASSERT_GT(members, 0);

    const test::BinaryRun run = cityclient("script --frames 40 '" + std::string(CITY_FIXTURES) +
                                           "/sweep/sweep.lua' api.txt progress.txt");
    EXPECT_EQ(run.exitCode, 0) << "last call: " << lastLine(dir_ / "progress.txt") << "\n"
                               << run.output.substr(
                                      run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    // The frames after the calls ran too: the last label is the one before them.
    EXPECT_EQ(lastLine(dir_ / "progress.txt"), "frames");
    std::smatch found;
    const std::regex summary("sweep: (\\d+) calls over (\\d+) classes");
    ASSERT_TRUE(std::regex_search(run.output, found, summary)) << run.output.substr(0, 4000);
    // Each member gets dozens of argument sets; far fewer means the sweep
    // stopped reaching most of the surface.
    EXPECT_GT(std::stoi(found[1]), 20 * members) << found[0];
}

}  // namespace
