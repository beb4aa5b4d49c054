#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

// The demo's sources as the build stages them (with the music and effects it
// makes) and one more line in Main(), packed by the bundle tool into a
// package of their own.
class BoundedRun : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("cityclient-bounded-" + std::to_string(std::random_device()()));
        fs::create_directories(root);
        fs::copy(CITY_BUILD_DIR "/content/demo-sources", root / "sources",
                 fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(root); }

    // Adds `line` at the start of the demo's Main() and builds the package.
    void buildWith(const std::string& line) {
        const fs::path main = root / "sources" / "lua" / "Main.lua";
        std::ifstream in(main);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string head = "function Main()\n";
        text.insert(text.find(head) + head.size(), "    " + line + "\n");
        std::ofstream(main) << text;
        const test::BinaryRun build = test::runBinary(
            std::string(CITY_BUILD_DIR) + "/tools/cityclient-bundle/cityclient-bundle build '" +
            (root / "sources").string() + "' '" + (root / "package" / "StreamingAssets").string() +
            "'");
        ASSERT_EQ(build.exitCode, 0) << build.output;
        for (const char* file : {"scene.json", "deployment.json"})
            fs::copy_file(root / "sources" / file, root / "package" / file);
    }

    test::BinaryRun run(const std::string& frames) {
        return test::runBinary("env -u CITY_GAME_SERVER " + std::string(CITYCLIENT_BINARY) +
                               " run --package '" + (root / "package").string() + "' --data '" +
                               (root / "data").string() + "' --frames " + frames);
    }

    fs::path root;
};

// A tween callback that fails: the frames go on, the run of N frames exits 1.
TEST_F(BoundedRun, AScriptErrorCaughtInACallbackFailsTheRun) {
    buildWith(
        "Util.DOMove(SceneObject.New('mover').placement, Vector3(1, 0, 0), 0.05):OnComplete("
        "function() error('callback failed') end)");
    const test::BinaryRun outcome = run("60");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("callback failed"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("Stopped after 60 frames"), std::string::npos) << outcome.output;
    EXPECT_NE(
        outcome.output.find("cityclient: 1 script error was caught and logged during the run\n"),
        std::string::npos)
        << outcome.output;
}

// A main script that does not compile: the start-up stops there, and the run
// of N frames exits 1 naming the error.
TEST_F(BoundedRun, AMainScriptThatDoesNotCompileFailsTheRun) {
    buildWith("this is not lua (");
    const test::BinaryRun outcome = run("30");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Main.lua:"), std::string::npos) << outcome.output;
    EXPECT_NE(
        outcome.output.find("cityclient: 1 script error was caught and logged during the run\n"),
        std::string::npos)
        << outcome.output;
}

// A bundle of the package that is not one: the run goes on without what it
// held, and the run of N frames exits 1 naming the first error.
TEST_F(BoundedRun, ABundleThatCannotBeOpenedFailsTheRun) {
    buildWith("print_log('extra line ran')");
    std::ofstream(root / "package" / "StreamingAssets" / "demo" / "city", std::ios::trunc)
        << "not a bundle";
    const test::BinaryRun outcome = run("60");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Stopped after 60 frames"), std::string::npos) << outcome.output;
    const std::string line = "logged during the run, the first: AssetBundle: cannot open ";
    EXPECT_NE(outcome.output.find(line), std::string::npos) << outcome.output;
}

// The same package without the failing callback runs clean.
TEST_F(BoundedRun, ACleanRunExitsZero) {
    buildWith("print_log('extra line ran')");
    const test::BinaryRun outcome = run("60");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("extra line ran"), std::string::npos) << outcome.output;
}

}  // namespace
