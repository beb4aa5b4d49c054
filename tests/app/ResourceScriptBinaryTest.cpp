/*
 * Runs the client's `script` command on Lua scripts that download a file and unpack an archive,
 * and checks both the files left on disk and the progress printed. The fixture keeps the script,
 * the output and the results in one temporary folder and starts the client without waiting for it,
 * so a test can kill it halfway. The download test needs a strict order: hold the server, start,
 * wait for the partial file, kill, reap, release, then start again. Both runs write to the same
 * output file, so its text belongs to the latest one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "resources/ZipFixture.h"
#include "support/RangeFileServer.h"
#include "support/RunBinary.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using city::test::noise;
using city::test::readWhole;
using city::test::writeWhole;

// Downloads arg[1] to arg[2] and prints the progress as it polls.
constexpr const char* kDownloadScript = R"(
local d = SceneObject('download'):AddComponent('WebRequestDownLoad')
d:DownLoad(arg[1], arg[2], function(code) print('download result ' .. code) end)
StartRoutine(function()
    local last = -1
    while not d.isDone do
        local percent = math.floor(d.progress * 100)
        if percent ~= last then
            last = percent
            print(string.format('download %d%% (%s bytes)', percent, d:GetfileLength()))
        end
        WaitFrames(1)
    end
    print(string.format('download ended at %d%% (%s bytes)', math.floor(d.progress * 100),
                        d:GetfileLength()))
end))";

// Unpacks arg[1] into arg[2] and prints the progress as it polls.
constexpr const char* kUnzipScript = R"(
local z = Zipper(arg[1], arg[2])
local handle = z:UnZipFile()
StartRoutine(function()
    while not z.isDone do
        print(string.format('unzip %d%%', math.floor(z.progress * 100)))
        WaitFrames(1)
    end
    assert(handle:IsCompleted())
    print('unzip done', z.isError, z.error, z.progress)
end))";

class ResourceScriptBinary : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the folder made here is not shared
    // between them.
    ResourceScriptBinary() {
        dir_ = fs::temp_directory_path() /
               ("cityclient-res-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    ~ResourceScriptBinary() override {
        // The overload with an error code does not report failures by throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code error;
        fs::remove_all(dir_, error);
    }

    std::string script(const std::string& name, const char* text) {
        writeWhole(dir_ / name, text);
        return (dir_ / name).string();
    }
    // `cityclient script ...`, standard output and error into one file.
    pid_t spawn(const std::vector<std::string>& args) {
        const fs::path out = dir_ / "out.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC empties the file at every start, so output() does not mix the text of a second
        // run with that of the first.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // File actions run in the order they were added, so descriptor 1 already points at the
        // file when it is duplicated. Sharing one open file also means one write position, so the
        // two streams do not overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The time limit is there so that a script that never finishes ends by itself instead of
        // hanging the test in wait().
        std::vector<std::string> words = {CITYCLIENT_BINARY, "script", "--time-limit", "60"};
        words.insert(words.end(), args.begin(), args.end());
        const pid_t pid = ::test::spawnProgram(std::move(words), actions);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(pid, 0);
        return pid;
    }
    int wait(pid_t pid) { return ::test::waitForExit(pid); }
    std::string output() const { return readWhole(dir_ / "out.txt"); }

    fs::path dir_;
};

// A download killed in the middle resumes in the next run from what is on
// disk, to the same bytes as the server's file.
TEST_F(ResourceScriptBinary, AKilledDownloadResumesToTheSameFile) {
    ::test::RangeFileServer server(noise(3 << 20));
    // Holds the transfer after 1 MiB of the 3 MiB file, so the first run is stuck at a known size
    // when it is killed.
    server.holdAfter(1 << 20);
    const fs::path target = dir_ / "files" / "big.bin";
    const std::string file = script("download.lua", kDownloadScript);
    const pid_t first = spawn({file, server.url(), target.string()});
    // The target does not exist until the client creates it; that error counts as size 0 so that
    // polling can go on.
    const auto size = [&target] {
        std::error_code error;
        const auto bytes = fs::file_size(target, error);
        return error ? 0 : bytes;
    };
    // Polls up to 2000 times with 5 ms pauses, so it gives up after roughly 10 seconds.
    for (int i = 0; i < 2000 && size() < (1u << 20); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(size(), 1u << 20) << "the first run got the first part: " << output();
    ::kill(first, SIGKILL);
    // -1 is the result for a process ended by a signal. Reaping it before the server is released
    // ensures that the first run cannot write further bytes into the target.
    EXPECT_EQ(wait(first), -1);
    server.release();

    const pid_t second = spawn({file, server.url(), target.string()});
    EXPECT_EQ(wait(second), 0) << output();
    EXPECT_TRUE(readWhole(target) == server.file());
    // The second range starts at 1048576, the 1 MiB already on disk, which shows that the client
    // resumed rather than started over. The upper bound 3145728 is the file's size, one more than
    // the index of its last byte.
    const std::vector<std::string> expected = {"bytes=0-3145728", "bytes=1048576-3145728"};
    EXPECT_EQ(server.ranges(), expected);
    const std::string out = output();
    const std::regex line("download [0-9]+% \\([0-9]+ bytes\\)");
    // The distance between the iterators is the number of matches. Digits must follow "download ",
    // so the "ended" and "result" lines are not counted. Both `out` and `line` are named variables
    // because the iterators refer to them while they advance.
    EXPECT_GE(
        std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator()),
        2)
        << out;
    EXPECT_NE(out.find("download ended at 100% (3145728 bytes)"), std::string::npos) << out;
    EXPECT_NE(out.find("download result 1"), std::string::npos) << out;
}

TEST_F(ResourceScriptBinary, AnArchiveUnpacksWithProgressLines) {
    city::test::ZipMaker maker(dir_ / "pack.zip");
    // The index is passed to noise(), so the check below can rebuild the content of entry 39 with
    // the same call instead of keeping a copy.
    for (int i = 0; i < 40; ++i)
        maker.file("set/" + std::to_string(i) + ".bin", noise(20000, i), false);
    maker.close();
    const std::string file = script("unzip.lua", kUnzipScript);
    EXPECT_EQ(wait(spawn({file, (dir_ / "pack.zip").string(), (dir_ / "out").string()})), 0)
        << output();
    const std::string out = output();
    // The two tabs in a row enclose an empty z.error, and the final 1 is the full progress.
    EXPECT_NE(out.find("unzip done\tfalse\t\t1"), std::string::npos) << out;
    EXPECT_TRUE(readWhole(dir_ / "out/set/39.bin") == noise(20000, 39));
    // The test does not delete the archive itself, so its absence shows that the client removes it
    // after unpacking.
    EXPECT_FALSE(fs::exists(dir_ / "pack.zip"));
}

}  // namespace
