/*
 * Runs short Lua files through the script command inside the test process and checks its exit code
 * and error text, then checks the text of the API dump. The fixture gives a test its own scratch
 * folder: write puts a script there and returns its full path, which run passes on as an argument.
 * Errors collect in the shared err stream, so a test that runs several scripts has to empty it in
 * between. The dump tests work on returned strings and need neither.
 */
#include "ScriptCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using city::app::ScriptCommand;

class ScriptCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test's name together make the folder name, so two tests in one run do
        // not see each other's scripts.
        dir = std::filesystem::temp_directory_path() /
              ("lua_script_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is handed to run.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    int run(std::vector<std::string> args) { return ScriptCommand::run(args, err); }

    std::filesystem::path dir;
    std::ostringstream err;
};

TEST_F(ScriptCommandTest, RunsAFileWithArgumentsModulesAndBaseScripts) {
    write("helper.lua", "return {twice = function(x) return 2 * x end}");
    std::string file = write("main.lua", R"(
        local helper = require 'helper'
        assert(arg[1] == 'a' and arg[2] == 'b', 'arguments')
        assert(helper.twice(21) == 42)
        assert(require('cjson').encode({1}) == '[1]')
        assert(Vector3.one + Vector3.zero == Vector3(1, 1, 1))
        assert(SceneObject.Find('ScriptHost') ~= nil))");
    EXPECT_EQ(run({file, "a", "b"}), 0) << err.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(ScriptCommandTest, RunsFramesWithBeatsAndRoutines) {
    // The late check sees the same frame's beat already counted, so beats must be exactly 5 in
    // frame 5, and the routine must have passed its three-frame wait by then.
    std::string file = write("frames.lua", R"(
        beats, waited = 0, false
        UpdateBeat:Add(function() beats = beats + 1 end)
        StartRoutine(function() WaitFrames(3) waited = true end)
        LateUpdateBeat:Add(function()
            if FrameTime.frame == 5 and not (beats == 5 and waited) then error('frames did not run') end
        end))");
    EXPECT_EQ(run({"--frames", "5", file}), 0) << err.str();
}

TEST_F(ScriptCommandTest, FailuresExitWithOneAndTheTraceback) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    std::string chunkError = write("bad.lua", "local function f() error('chunk failed') end\nf()");
    std::string beatError =
        write("beat.lua", "UpdateBeat:Add(function() error('beat failed') end)");
    std::string routineError =
        write("routine.lua", "StartRoutine(function() WaitFrames(2) error('routine failed') end)");
    // The frame counts let the fault happen: a beat fails in the first frame, while the routine
    // sleeps through two and is given a third.
    const Case cases[] = {
        {{chunkError}, "bad.lua:1: chunk failed\nstack traceback:"},
        {{"--frames", "1", beatError}, "beat failed\nstack traceback:"},
        {{"--frames", "3", routineError}, "routine failed\nstack traceback:"},
        {{(dir / "absent.lua").string()}, "script: cannot read"},
        {{"--frames"}, "script: --frames needs a number"},
    };
    for (const auto& c : cases) {
        // Text left by the previous row could satisfy the search below.
        err.str("");
        EXPECT_EQ(run(c.args), 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // Without the frames the beat never runs, so the same file succeeds.
    err.str("");
    EXPECT_EQ(run({beatError}), 0) << err.str();
}

TEST(ApiDumpTest, ListsTheEngineSurface) {
    std::string dump = ScriptCommand::dumpApi();
    for (const char* line :
         {"class SceneObject : Object\n", "  static SceneObject.Find(string) -> SceneObject\n",
          "  property Placement.localPosition: Vector3 (read/write)\n",
          "  static property FrameTime.delta: number (read-only)\n",
          "  static SettingsStore.GetInt(string, integer?) -> integer\n"}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    }
}

// The runtime's own API, in every form: script types only, never a C++ name.
TEST(ApiDumpForms, NoFormLeaksACppTypeName) {
    // Type positions only: descriptions may say "none" in prose.
    const std::regex cpp(
        R"(::|(\(|, |: |-> )(none|void)(?=[),\[?\n])|\bValue\b|\bLuaFunction\b|\bLuaTable\b)");
    for (const std::string& form : ScriptCommand::apiForms()) {
        const std::string text = ScriptCommand::dumpApi(form);
        std::smatch found;
        std::string context;
        if (std::regex_search(text, found, cpp)) {
            // The context starts at most 80 characters before the match. A match at 200 starts it
            // at 120; one at 30 starts it at 0, since the unsigned 30 - 80 would wrap and make
            // substr throw.
            const auto at = static_cast<size_t>(found.position(0));
            context = text.substr(at < 80 ? 0 : at - 80, 160);
        }
        EXPECT_EQ(context, "") << form;
    }
    EXPECT_THROW(ScriptCommand::dumpApi("xml"), std::invalid_argument);
}

}  // namespace
