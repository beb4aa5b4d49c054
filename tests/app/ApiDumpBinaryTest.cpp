/*
 * Runs the built client as a separate process and checks what its API dump prints. One test
 * compares the markdown form with the committed reference; the other puts the luacheck form into a
 * configuration and has luacheck judge a small script with it. The fixture makes the scratch
 * directory and the configuration before the test body adds its script, and removes them
 * afterwards. The second test needs luacheck on the PATH.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so the caller's comparison is
// what fails.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// docs/api.md is what the program prints, so the committed reference is current.
TEST(ApiReference, TheCommittedReferenceIsCurrent) {
    const test::BinaryRun run =
        test::runBinary(std::string(CITYCLIENT_BINARY) + " --dump-api=markdown");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string committed = readWhole(CITY_FIXTURES "/../../docs/api.md");
    // Comparing inside EXPECT_TRUE keeps both whole documents out of the failure message.
    EXPECT_TRUE(run.output == committed)
        << "docs/api.md is out of date: run `make api-docs` and commit it";
}

class LuacheckStandard : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("cityclient-luacheck-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
        const test::BinaryRun std =
            test::runBinary(std::string(CITYCLIENT_BINARY) + " --dump-api=luacheck > '" +
                            (dir / "config.lua").string() + "'");
        ASSERT_EQ(std.exitCode, 0) << std.output;
        // Append mode matters: the default would truncate the dump just written.
        std::ofstream(dir / "config.lua", std::ios::app) << "std = \"luajit+cityclient\"\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// Misspelt classes, statics and members of base-script tables are warned
// about, line by line; correct uses are not.
TEST_F(LuacheckStandard, WarnsAboutMisspeltClassesAndMembers) {
    // The temporary stream closes at the end of the statement, so the script is complete before
    // luacheck starts. "local b = " takes 10 characters, so the misspelt names in the locals are
    // reported at column 11.
    std::ofstream(dir / "script.lua") << "local a = SceneObject.Find('x')\n"  // 1 fine
                                         "local b = SceneObjct.Find('x')\n"   // 2 class
                                         "local c = SceneObject.Fnd('x')\n"   // 3 static
                                         "local d = Vector3.zero + Vector3.one\n"
                                         "local e = Vector3.Dott(d, d)\n"  // 5 script table
                                         "UpdateBeat:Add(function() end)\n"
                                         "UpdateBeat:Ad(function() end)\n"  // 7 value's method
                                         "print_log(a, b, c, e)\n";
    const test::BinaryRun run = test::runBinary("cd '" + dir.string() +
                                                "' && luacheck --no-color --config config.lua "
                                                "script.lua");
    // Without this, output that never mentions the script would satisfy the checks for absent
    // lines below.
    ASSERT_NE(run.output.find("script.lua"), std::string::npos) << run.output;
    for (const char* warning :
         {"script.lua:2:11: accessing undefined variable 'SceneObjct'",
          "script.lua:3:11: accessing undefined field 'Fnd' of global 'SceneObject'",
          "script.lua:5:11: accessing undefined field 'Dott' of global 'Vector3'",
          "script.lua:7:1: accessing undefined field 'Ad' of global 'UpdateBeat'"})
        EXPECT_NE(run.output.find(warning), std::string::npos) << warning << "\n" << run.output;
    for (const char* fine : {"script.lua:1:", "script.lua:4:", "script.lua:6:", "script.lua:8:"})
        EXPECT_EQ(run.output.find(fine), std::string::npos) << fine << "\n" << run.output;
    EXPECT_NE(run.exitCode, 0);
}

}  // namespace
