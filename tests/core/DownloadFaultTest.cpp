/*
 * Runs the real download job against a loopback HTTP server and checks what is left on disk after
 * a success and after a write failure. downloadTo builds a runtime, queues the job on a
 * ThreadManager and steps frames until a notification or a failure log settles the outcome. The
 * failure case does this in a forked child, because the file size limit must not reach the test
 * process, and the outcome comes back as the child's exit status.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/startup/AppFacade.h"
#include "core/startup/NotiConst.h"
#include "core/threads/ThreadManager.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "support/DiskFull.h"
#include "support/Files.h"
#include "support/LoopbackServing.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;

using ::test::filesIn;
using ::test::readText;

// A new version of a bundle, served whole.
class BundleServer {
public:
    explicit BundleServer(std::string body) : body_(std::move(body)) {
        // One request per connection, so no idle keep-alive connection holds up the join in the
        // destructor.
        server_.set_keep_alive_max_count(1);
        server_.Get("/bundle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body_, "application/octet-stream");
        });
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    // stop() ends the serving loop so that join() can return; destroying a thread that is still
    // joinable would terminate the process.
    ~BundleServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/bundle"; }

private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The values double as the child's exit status: Failed is 0, Done is 1, Silent is 2.
enum class Outcome { Failed, Done, Silent };

// The worker's download job from start to its end, stepping frames on this
// thread: Done when it reported the file, Failed when it logged a failure.
Outcome downloadTo(const fs::path& file, const std::string& body) {
    engine::log::setConsole(false);
    AppFacade::reset();
    // Declared outside the block because the callback refers to it for as long as the runtime
    // lives. It is a plain variable, so the callback has to run on this thread.
    Outcome outcome = Outcome::Silent;
    {
        engine::Runtime runtime;
        engine::log::ScopedCapture log;
        BundleServer server(body);
        auto& threads = engine::SceneObject::create("GameManager").addComponent<ThreadManager>();
        runtime.step();
        threads.AddEvent({NotiConst::UPDATE_DOWNLOAD, {server.url(), file.string()}},
                         [&](const NotiData& data) {
                             if (data.evName == NotiConst::UPDATE_DOWNLOAD) outcome = Outcome::Done;
                         });
        const std::string failure = "Download of " + server.url() + " failed";
        // At least a millisecond per turn gives the worker five seconds or more; after that the
        // outcome stays Silent.
        for (int i = 0; i < 5000 && outcome == Outcome::Silent; ++i) {
            runtime.step();
            for (const std::string& text : log->texts())
                if (text.rfind(failure, 0) == 0) outcome = Outcome::Failed;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Destroys the ThreadManager while the server and the log capture still exist.
        runtime.scene().clear();
    }
    AppFacade::reset();
    return outcome;
}

class DownloadFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
        std::string pattern = (fs::temp_directory_path() / "download-fault-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "ui_main.bundle";
        // The temporary stream closes at the end of the statement, so the old bundle is on disk
        // before the test body starts.
        std::ofstream(file, std::ios::binary) << old;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path file;
    const std::string old = std::string(2048, 'o');
    // 256 KiB is four times the child's limit of 64 KiB, so the write cannot finish there.
    const std::string fresh = std::string(256 * 1024, 'n');
};

TEST_F(DownloadFaultTest, ADownloadReplacesTheOldBundleWhole) {
    EXPECT_EQ(downloadTo(file, fresh), Outcome::Done);
    EXPECT_TRUE(readText(file) == fresh);
    // The bundle is the sole entry, so no partial or temporary file was left beside it.
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{file.filename().string()});
}

// In a child process that may write only 64 KiB per file; the download
// fails part way and the bundle it was to replace stays as it was.
TEST_F(DownloadFaultTest, AFullDiskKeepsTheOldBundleAndReportsTheFailure) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit leaves at once, so the child never returns into the test runner.
    if (child == 0) {
        ::test::fillDiskAt(64 * 1024);
        ::_exit(static_cast<int>(downloadTo(file, fresh)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Outcome::Failed))
        << "1: reported as done; 2: never ended";
    EXPECT_TRUE(readText(file) == old) << "the old bundle is gone or changed";
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{file.filename().string()});
}

}  // namespace
}  // namespace city::test
