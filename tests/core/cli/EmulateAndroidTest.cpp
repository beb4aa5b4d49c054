/*
 * Runs the real client program with its Android emulation option and checks what it prints. SetUp
 * builds a minimal package with the bundle tool and writes a Lua script that prints the channel
 * settings. One test runs that script alone, another starts the package for a few frames, and the
 * last gives the option a bad value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

using Outcome = test::BinaryRun;

Outcome runClient(const std::string& arguments) {
    return test::runBinary(std::string(CITYCLIENT_BINARY) + " " + arguments);
}

// A package whose first scene starts the application with an update script
// that has nothing to do, built by our bundle tool, and a script that prints
// what the channel settings say.
class EmulateAndroid : public ::testing::Test {
protected:
    // Done here and not in a constructor because ASSERT_EQ needs a function returning void; a
    // failed build also keeps the test body from running. TearDown still runs then and removes the
    // folder.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("cityclient-emulate-" + std::to_string(std::random_device()()));
        fs::create_directories(root_ / "package");
        write(root_ / "package" / "scene.json",
              R"({"objects": [{"name": "GameManager"},
                  {"name": "Start", "components": [{"type": "Main"}]}]})");
        fs::create_directories(root_ / "sources" / "lua" / "Update");
        write(root_ / "sources" / "lua" / "Update" / "Patcher.lua", "function Main() end\n");
        write(root_ / "sources" / "bundles.json",
              R"({"baseScripts": true, "bundles": {"lua/lua_update": [{"file":
                  "lua/Update/Patcher.lua", "name": "Patcher.lua.bytes", "type": "text"}]}})");
        const Outcome built = test::runBinary(
            std::string(CITY_BUILD_DIR) + "/tools/cityclient-bundle/cityclient-bundle build '" +
            (root_ / "sources").string() + "' '" +
            (root_ / "package" / "StreamingAssets").string() + "'");
        ASSERT_EQ(built.exitCode, 0) << built.output;
        write(root_ / "channel.lua",
              "print('channel=' .. AppConst.Channel .. ' sdk=' .. AppConst.UsePelloroSdk .. "
              "' platform=' .. Util.PlatformID())");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    std::string script() const { return (root_ / "channel.lua").string(); }
    // The frame count makes the client end by itself, since the test waits for its exit code. The
    // data folder lies inside root_, so no run sees files of an earlier test.
    std::string run(const std::string& options) const {
        return "run --frames 3 --package " + (root_ / "package").string() + " --data " +
               (root_ / "data").string() + " " + options;
    }

    fs::path root_;
};

TEST_F(EmulateAndroid, ScriptRunsSeeTheEmulatedChannel) {
    // The options end with a space because the script path is appended directly. Code 1023 leaves
    // channel and SDK at 0 yet reports platform 1, so the platform follows the option itself and
    // not the code.
    const std::pair<std::string, std::string> cases[] = {
        {"--emulate-android 1010 ", "channel=20 sdk=10 platform=1"},
        {"--emulate-android 3 ", "channel=5 sdk=3 platform=1"},
        {"--emulate-android 1023 ", "channel=0 sdk=0 platform=1"},
        {"", "channel=0 sdk=0 platform=2"},
    };
    for (const auto& [options, expected] : cases) {
        const Outcome outcome = runClient("script " + options + script());
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_NE(outcome.output.find(expected), std::string::npos)
            << options << ": " << outcome.output;
    }
}

TEST_F(EmulateAndroid, StartUpReadsTheShellChannelAtTheFirstFrame) {
    const Outcome emulated = runClient(run("--emulate-android 1010"));
    EXPECT_EQ(emulated.exitCode, 0) << emulated.output;
    EXPECT_NE(emulated.output.find("Android shell channel code 1010: channel 20"),
              std::string::npos)
        << emulated.output;

    // The same run without the option must stay silent about the shell; otherwise the check above
    // would pass for any start.
    const Outcome desktop = runClient(run(""));
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    EXPECT_EQ(desktop.output.find("Android shell"), std::string::npos) << desktop.output;
}

TEST_F(EmulateAndroid, CodeMustBeAWholeNumber) {
    const Outcome outcome = runClient("script --emulate-android ten " + script());
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.output.find("--emulate-android expects a whole number"), std::string::npos)
        << outcome.output;
}

}  // namespace
