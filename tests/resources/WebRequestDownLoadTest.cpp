/*
 * Runs WebRequestDownLoad against local servers that answer ranges rightly or wrongly, and checks
 * the result codes, the ranges asked for and the bytes on disk. Downloader owns a runtime, a web
 * system and the component, and steps frames until a final code arrives. A success gives 1, an
 * error gives 0 and then 3, and a stop gives 2 and then 3. The fixture adds a folder of its own
 * and a server with 300000 bytes of noise for each test. The last test forks a child in which
 * writes fail beyond a size limit.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "ZipFixture.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSystem.h"
#include "resources/RangeAppendHandler.h"
#include "resources/WebRequestDownLoad.h"
#include "support/DiskFull.h"
#include "support/LoopbackServing.h"
#include "support/RangeFileServer.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;
using Mode = ::test::RangeFileServer::Mode;

// The steps of one download on a runtime of its own, frame by frame.
class Downloader {
public:
    Downloader()
        : download_(&engine::SceneObject::create("dl").addComponent<WebRequestDownLoad>()) {}

    WebRequestDownLoad& component() { return *download_; }
    // Starts a download; its result codes are collected.
    void start(const std::string& url, const fs::path& file) {
        // Codes pile up over the downloads of one component. This mark keeps finish from taking
        // the last code of an earlier download for the end of this one.
        before_ = results_.size();
        download_->DownLoad(url, file.string(), [this](int code) { results_.push_back(code); });
    }
    // Frames until the download has given its final result (1 or 3).
    std::vector<int> finish() {
        // At most 3000 frames of at least 2 ms, so six seconds or more. After that the codes are
        // returned as they are, and the caller's comparison fails instead of the test hanging.
        for (int i = 0; i < 3000 && !ended(); ++i)
            frame();
        // Holds the codes of all downloads so far, not just the latest: a stop followed by a
        // resume gives 2, 3, 1.
        return results_;
    }
    std::vector<int> run(const std::string& url, const fs::path& file) {
        start(url, file);
        return finish();
    }
    // Frames until `done` holds (real time passes for the transfer).
    template <class F>
    bool frameUntil(F done) {
        for (int i = 0; i < 3000 && !done(); ++i)
            frame();
        return done();
    }
    const std::vector<int>& results() const { return results_; }

private:
    bool ended() const {
        return results_.size() > before_ && (results_.back() == 1 || results_.back() == 3);
    }
    void frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The frame time is fixed, however long the sleep really took.
        runtime_.step(1.0 / 60.0);
    }

    // The order of these members matters: web_ refers to runtime_, and download_ is created as
    // part of a scene once both exist. Destruction runs the other way round.
    engine::Runtime runtime_;
    engine::WebSystem web_{runtime_};
    WebRequestDownLoad* download_;
    std::vector<int> results_;
    size_t before_ = 0;
};

class WebRequestDownLoadTest : public ::testing::Test {
protected:
    WebRequestDownLoadTest() {
        engine::log::setConsole(false);
        std::random_device random;
        // The random suffix keeps test processes that run side by side out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("city-download-" + std::to_string(random()));
        fs::create_directories(root_);
    }
    ~WebRequestDownLoadTest() override {
        // With an error code a failed cleanup is ignored; an exception leaving the destructor
        // would end the whole run.
        std::error_code error;
        fs::remove_all(root_, error);
    }
    // The fixture does not create "sub", so a fresh download has to make the folder itself.
    fs::path target() const { return root_ / "sub" / "file.bin"; }

    fs::path root_;
    ::test::RangeFileServer server_{noise(300000)};
    // Optional so that a test can end this runtime before it builds a Downloader of its own.
    std::optional<Downloader> downloader_{std::in_place};
};

TEST_F(WebRequestDownLoadTest, AFreshDownloadAsksForTheWholeRangeAndCompletes) {
    engine::log::ScopedCapture log;
    EXPECT_EQ(downloader_->run(server_.url(), target()), std::vector<int>{1});
    EXPECT_TRUE(readWhole(target()) == server_.file());
    // The last byte is number 299999; the component asks with the total as its upper bound.
    EXPECT_EQ(server_.ranges(), std::vector<std::string>{"bytes=0-300000"});
    auto& d = downloader_->component();
    EXPECT_TRUE(d.isDone);
    EXPECT_EQ(d.progress, 1.0f);
    EXPECT_EQ(d.GetfileLength(), "300000");
    EXPECT_TRUE(log->contains("isDone"));
}

TEST_F(WebRequestDownLoadTest, APartOnDiskIsCompletedWithTheMissingRangeOnly) {
    writeWhole(target(), server_.file().substr(0, 400));
    EXPECT_EQ(downloader_->run(server_.url(), target()), std::vector<int>{1});
    EXPECT_EQ(server_.ranges(), std::vector<std::string>{"bytes=400-300000"});
    EXPECT_TRUE(readWhole(target()) == server_.file());
    EXPECT_EQ(downloader_->component().fileLength, 300000);
}

TEST_F(WebRequestDownLoadTest, ACompleteFileIsNotDownloadedAgain) {
    writeWhole(target(), server_.file());
    EXPECT_EQ(downloader_->run(server_.url(), target()), std::vector<int>{1});
    // One HEAD request gives the length, and since the file on disk already has it, no range is
    // asked for.
    EXPECT_TRUE(server_.ranges().empty());
    EXPECT_EQ(server_.heads(), 1);
}

TEST_F(WebRequestDownLoadTest, AStoppedDownloadResumesToTheSameBytes) {
    // The server sends 100000 bytes and then waits, so the stop below falls at a known place in
    // the file.
    server_.holdAfter(100000);
    downloader_->start(server_.url(), target());
    auto& d = downloader_->component();
    ASSERT_TRUE(downloader_->frameUntil([&] { return d.fileLength >= 100000; }));
    EXPECT_FALSE(d.isDone);
    // 100000 of 300000 bytes is a progress of about 0.333.
    EXPECT_GT(d.progress, 0.3f);
    EXPECT_LT(d.progress, 0.4f);
    d.isStop = true;
    EXPECT_EQ(downloader_->finish(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(d.isDone);
    EXPECT_TRUE(readWhole(target()) == server_.file().substr(0, 100000)) << "the part stays";
    // Released only after the stop has been reported and the part checked; earlier, the rest of
    // the body could still arrive and make the part longer than 100000 bytes.
    server_.release();

    d.isStop = false;
    EXPECT_EQ(downloader_->run(server_.url(), target()), (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(readWhole(target()) == server_.file());
    EXPECT_EQ(server_.ranges(),
              (std::vector<std::string>{"bytes=0-300000", "bytes=100000-300000"}));
}

// Answers that do not continue the file: whatever is on disk is either
// replaced whole from one answer, or left as it was; never spliced.
TEST_F(WebRequestDownLoadTest, AnswersThatDoNotContinueTheFileNeverSpliceIt) {
    const std::string stale(400, 's');  // not the server's first bytes
    struct Case {
        Mode mode;
        std::string onDisk;
        std::vector<int> results;
        std::string after;  // the file afterwards
    };
    // When the range is ignored the whole body comes back, and appending it to 400 bytes would
    // give 300400, so the file is replaced even if its 400 bytes were right. The overlong answer
    // is the one case that ends with an empty file. In the last case the file is longer than the
    // server's and so cannot be a part of it; it is fetched anew.
    const Case cases[] = {
        {Mode::IgnoresRange, stale, {1}, server_.file()},
        {Mode::IgnoresRange, server_.file().substr(0, 400), {1}, server_.file()},
        {Mode::WrongRange, stale, {0, 3}, stale},
        {Mode::Overlong, stale, {0, 3}, ""},
        {Mode::NoLength, stale, {0, 3}, stale},
        {Mode::Honest, server_.file() + "tail", {1}, server_.file()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Ends the fixture's runtime first, so it does not live next to the one created here.
        downloader_.reset();
        Downloader downloader;
        server_.setMode(c.mode);
        writeWhole(target(), c.onDisk);
        EXPECT_EQ(downloader.run(server_.url(), target()), c.results);
        const std::string after = readWhole(target());
        EXPECT_EQ(after.size(), c.after.size());
        // Compared inside EXPECT_TRUE, as EXPECT_EQ would print 300000 bytes of noise on a
        // mismatch. The size check above gives the readable hint.
        EXPECT_TRUE(after == c.after);
        EXPECT_TRUE(downloader.component().isDone);
    }
}

// cpp-httplib answers the range with the upper bound as asked (the total, one
// past the last byte) in its Content-Range; that still continues the file.
TEST_F(WebRequestDownLoadTest, AServerEchoingTheUpperBoundCompletesTheFile) {
    httplib::Server http;
    const std::string& bytes = server_.file();
    http.Get("/f", [&bytes](const httplib::Request&, httplib::Response& res) {
        res.set_content(bytes, "application/octet-stream");
    });
    http.set_keep_alive_max_count(1);
    std::thread thread;
    const int port = ::test::serveOnLoopback(http, thread);
    writeWhole(target(), bytes.substr(0, 1000));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/f";
    EXPECT_EQ(downloader_->run(url, target()), std::vector<int>{1});
    EXPECT_TRUE(readWhole(target()) == bytes);
    // The handler refers to local variables and the thread is still joinable, so the server has to
    // be stopped and joined before this scope ends.
    http.stop();
    thread.join();
}

TEST_F(WebRequestDownLoadTest, AnUnreachableServerEndsTheDownload) {
    const std::string url = "http://127.0.0.1:" + std::to_string(::test::closedPort()) + "/x";
    EXPECT_EQ(downloader_->run(url, target()), (std::vector<int>{0, 3}));
    EXPECT_TRUE(downloader_->component().isDone);
}

TEST(ContentRangeTest, OnlyAWholeRangeOfAKnownTotalIsRead) {
    uint64_t first = 0, last = 0, total = 0;
    EXPECT_TRUE(RangeAppendHandler::parseContentRange("bytes 400-999/1000", first, last, total));
    EXPECT_EQ(std::make_tuple(first, last, total), std::make_tuple(400u, 999u, 1000u));
    // The asked upper bound echoed back (one past the last byte) is taken too.
    EXPECT_TRUE(RangeAppendHandler::parseContentRange("bytes 0-1000/1000", first, last, total));
    // A star leaves out the total or the range, 5-4 runs backwards, and 11 of 10 lies beyond even
    // the echoed bound, which may be 10 at most.
    for (const char* bad : {"bytes 400-999/*", "bytes */1000", "bytes 5-4/10", "bytes 0-11/10",
                            "items 0-1/2", "bytes 0-1/2x", "bytes -1/2", ""})
        EXPECT_FALSE(RangeAppendHandler::parseContentRange(bad, first, last, total)) << bad;
}

// A full disk (writes beyond the size limit fail) in a child process: the
// download reports an error and the part already on disk keeps its bytes.
TEST(WebRequestDownLoadDiskTest, AFullDiskKeepsThePartAlreadyOnDisk) {
    engine::log::setConsole(false);
    std::random_device random;
    const fs::path root = fs::temp_directory_path() / ("city-fulldisk-" + std::to_string(random()));
    const fs::path file = root / "file.bin";
    ::test::RangeFileServer server(noise(1 << 20));
    // The first 1000 bytes are right, so the child resumes there and can add 199000 more before it
    // meets the limit of 200000.
    writeWhole(file, server.file().substr(0, 1000));
    // The size limit is set in the child only. The server goes on running in the parent, whose
    // threads are not copied by the fork, and the child reaches it over loopback.
    const pid_t child = ::fork();
    if (child == 0) {
        ::test::fillDiskAt(200000);
        Downloader downloader;
        // Expectations that fail in the child would not reach the parent, so the verdict travels
        // as the exit status. 10 and 11 cannot be mistaken for an ordinary exit with 0 or 1.
        const bool expected = downloader.run(server.url(), file) == std::vector<int>{0, 3};
        ::_exit(expected ? 10 : 11);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    const std::string kept = readWhole(file);
    EXPECT_EQ(kept.size(), 200000u) << "filled up to the limit";
    // What was added before the disk filled up is also the right data, so the longer part still
    // matches the start of the server's file.
    EXPECT_TRUE(kept == server.file().substr(0, kept.size()));
    std::error_code error;
    fs::remove_all(root, error);
}

}  // namespace
}  // namespace city::test
