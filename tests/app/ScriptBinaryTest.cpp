/*
 * Runs the client's `script` command on small Lua files and checks its contract with the caller:
 * exit code, what goes to which stream, how arguments arrive and when the run ends. A test writes
 * its script through the fixture, passes the path to runScript and inspects the returned Outcome.
 * The program is started without a shell, so arguments with spaces need no quoting. The two
 * streams go to separate files, which lets a test show that a traceback appears on standard error
 * and not among the script's own output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunBinary.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// An empty or missing file adds nothing to the stream, so both give an empty string.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `cityclient script ...` with each argument passed as is (no shell), its
// standard output and error kept apart in files under `dir`.
Outcome runScript(const std::vector<std::string>& args, const fs::path& dir) {
    // These names are the same for every call with one `dir`, so a later run overwrites them. The
    // Outcome therefore carries the contents, not the paths.
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {CITYCLIENT_BINARY, "script"};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = ::test::spawnProgram(std::move(words), actions);
    posix_spawn_file_actions_destroy(&actions);
    // No process exists in this case, so there is nothing to wait for; the text in `err` then
    // shows up in the failure messages of the tests.
    if (pid < 0) return {-1, "", "posix_spawn failed"};
    // The output files are read only after the child has ended, as they could still be incomplete
    // before that.
    const int code = ::test::waitForExit(pid);
    return {code, readWhole(out), readWhole(err)};
}

class ScriptBinary : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("cityclient-script-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the path as a string, ready to be used as an argument. The stream is closed by then,
    // so the script is complete on disk.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    fs::path dir;
};

TEST_F(ScriptBinary, RunsACleanChunkThenTheFramesWithItsArguments) {
    // The counter goes up in UpdateBeat and is printed in LateUpdateBeat, so "frame 1 beats 1"
    // holds only if the update comes first within a frame. Lua's # operator does not count index
    // 0, so `#arg` is 3 although arg[0] is set as well.
    std::string file = write("clean.lua", R"(
        local beats = 0
        UpdateBeat:Add(function() beats = beats + 1 end)
        LateUpdateBeat:Add(function() print('frame ' .. FrameTime.frame .. ' beats ' .. beats) end)
        print('arg ' .. #arg .. ': ' .. table.concat(arg, '|'))
        print('arg[0] ' .. arg[0]))");
    // Words before the file are options of the client, and words after it belong to the script.
    // The final "3" is therefore an argument and has nothing to do with the frame count.
    Outcome outcome = runScript({"--frames", "3", file, "one", "two words", "3"}, dir);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("arg 3: one|two words|3\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("arg[0] " + file + "\n"), std::string::npos) << outcome.out;
    // Searching for the three lines as one text also proves their order and that nothing is
    // printed between them.
    EXPECT_NE(outcome.out.find("frame 1 beats 1\nframe 2 beats 2\nframe 3 beats 3\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.out.find("frame 4"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err.find("stack traceback"), std::string::npos) << outcome.err;
}

TEST_F(ScriptBinary, AFailureExitsWithOneAndTheMessageAndTracebackOnStandardError) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> options;
        std::vector<std::string> onError;  // each must appear on standard error
        // Stands after the failing point in the script, so finding it would mean that the run went
        // on.
        const char* notRun;                // output that must not appear
    };
    // The first script fails while its chunk is loading the run, before any frame; the second
    // fails in frame 2 of 3, so "frame 3" must not appear. The expected line numbers count from
    // the first character, which is why these scripts are quoted lines: a raw string that opens
    // with a line break would shift them by one.
    const std::vector<Case> cases = {
        {"chunk.lua",
         "local function deep() error('chunk failed') end\n"
         "local function outer() deep() end\n"
         "outer()\n"
         "print('after the error')",
         {"--frames", "3"},
         {"chunk.lua:1: chunk failed\nstack traceback:", "chunk.lua:2: in function 'outer'"},
         "after the error"},
        {"beat.lua",
         "LateUpdateBeat:Add(function()\n"
         "  print('frame ' .. FrameTime.frame)\n"
         "  if FrameTime.frame == 2 then error('beat failed in frame 2') end\n"
         "end)",
         {"--frames", "3"},
         {"beat.lua:3: beat failed in frame 2\nstack traceback:"},
         "frame 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        // The file must come after the options, since whatever follows it is handed to the script.
        args.push_back(write(c.name, c.script));
        Outcome outcome = runScript(args, dir);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        for (const std::string& text : c.onError)
            EXPECT_NE(outcome.err.find(text), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out.find(c.notRun), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("stack traceback"), std::string::npos) << outcome.out;
    }
}

}  // namespace

namespace {

TEST_F(ScriptBinary, TheArgumentsAreAlsoTheChunksVarargs) {
    // `select('#', ...)` counts the varargs without the script's own path, which is found only in
    // arg[0]; hence 2 here.
    std::string file = write("varargs.lua", R"(
        local first, second = ...
        print('varargs ' .. select('#', ...) .. ': ' .. first .. '|' .. second)
        print('same ' .. tostring(first == arg[1] and second == arg[2])))");
    // No frame count is given, and the script leaves no routine or tween behind, so the run ends
    // by itself.
    Outcome outcome = runScript({file, "one", "two words"}, dir);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("varargs 2: one|two words\nsame true\n"), std::string::npos)
        << outcome.out;
}

// Without --frames the loop runs until routines and tweens are done, then stops.
TEST_F(ScriptBinary, WithoutFramesPendingWorkRunsToItsEnd) {
    // The durations fix the order of the output: the chunk finishes first, the tween ends after
    // 0.2 s and the routine wakes after 0.3 s. Stopping as soon as the tween was done would lose
    // the last line.
    std::string file = write("pending.lua", R"(
        local mover = SceneObject.New('mover')
        Util.DOMove(mover.placement, Vector3(3, 0, 0), 0.2):OnComplete(function()
            print('tween done at x ' .. mover.placement.position.x)
        end)
        StartRoutine(function()
            WaitSeconds(0.3)
            print('routine done')
        end)
        print('chunk done'))");
    Outcome outcome = runScript({file}, dir);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("chunk done\ntween done at x 3\nroutine done\n"), std::string::npos)
        << outcome.out;
}

struct FailedRun {
    const char* name;
    const char* script;
    std::vector<std::string> options;
    const char* lastLine;  // the end of standard error
};

// Errors that the frame survives still fail a bounded run, with a count at the end.
TEST_F(ScriptBinary, ErrorsCaughtInCallbacksAndLimitsExitWithOne) {
    // Unlike the failing LateUpdateBeat handler above, an error in a tween's callback does not
    // stop the run; it is counted and reported at the end. In the first script the failing tween
    // ends at 0.05 s and the other at 0.1 s, so the second callback comes after the error. The
    // last script waits forever and can end only through its limit of 1 second.
    const std::vector<FailedRun> runs = {
        {"tween.lua",
         "Util.DOMove(SceneObject.New('a').placement, Vector3(1, 0, 0), 0.05):OnComplete(\n"
         "  function() error('callback failed') end)\n"
         "Util.DOMove(SceneObject.New('b').placement, Vector3(1, 0, 0), 0.1):OnComplete(\n"
         "  function() print('second tween done') end)",
         {},
         "script: 1 script error was caught and logged during the run\n"},
        {"frames.lua",
         "Util.DOMove(SceneObject.New('a').placement, Vector3(1, 0, 0), 0.01):OnComplete(\n"
         "  function() error('callback failed') end)",
         {"--frames", "5"},
         "script: 1 script error was caught and logged during the run\n"},
        {"forever.lua",
         "StartRoutine(function() while true do WaitFrames(1) end end)",
         {"--time-limit", "1"},
         "script: time limit of 1 s reached with 1 routines still pending\n"},
    };
    for (const FailedRun& run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<std::string> args = run.options;
        args.push_back(write(run.name, run.script));
        Outcome outcome = runScript(args, dir);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        const std::string tail = run.lastLine;
        // Checks that standard error ends with the expected line. The size is compared first,
        // because the subtraction is unsigned and would wrap around for a shorter text.
        EXPECT_TRUE(outcome.err.size() >= tail.size() &&
                    outcome.err.compare(outcome.err.size() - tail.size(), tail.size(), tail) == 0)
            << outcome.err;
    }
    // The tween after the failing one still ran.
    Outcome again = runScript({(dir / "tween.lua").string()}, dir);
    EXPECT_NE(again.out.find("second tween done"), std::string::npos) << again.out;
}

TEST_F(ScriptBinary, AFolderOrAMissingFileIsRefused) {
    // A path that cannot be used gives 1, while leaving the file out altogether is a usage error
    // and gives 2.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{dir.string()}, 1, "it is a directory; give a Lua file"},
        {{(dir / "absent.lua").string()}, 1, "no such file"},
        {{}, 2, "cityclient: script needs a Lua FILE to run\n"},
    };
    for (const auto& c : cases) {
        Outcome outcome = runScript(c.args, dir);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

}  // namespace
