/*
 * Runs ThreadManager jobs against a local HTTP server and checks what reaches the main thread.
 * AddEvent() queues a job with a callback, work goes on in the background, and its notifications
 * wait until step() delivers them, first to the callback and then to registered views. Both
 * receivers write into the fixture's log_, so one list shows the order. Since background timing
 * varies, the tests step frames in bounded loops instead of expecting a result after a fixed
 * number of frames.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>
#include <chrono>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/startup/NotiConst.h"
#include "core/startup/View.h"
#include "core/threads/ThreadManager.h"
#include "engine/scene/SceneObject.h"
#include "support/LoopbackServing.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;

// Serves a large body in small pieces so the download reports progress.
class FileServer {
public:
    explicit FileServer(std::string body) : body_(std::move(body)) {
        // One request per connection, so stopping never waits on an idle client.
        server_.set_keep_alive_max_count(1);
        server_.Get("/file.bin", [this](const httplib::Request&, httplib::Response& res) {
            // httplib calls the provider again with the next offset until the whole size is sent.
            // For the 307200 bytes of sampleBody() at 16384 per call that makes 19 calls, and the
            // 2 ms pauses stretch the transfer to at least 38 ms.
            res.set_content_provider(body_.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         const size_t piece = std::min<size_t>(length, 16 * 1024);
                                         sink.write(body_.data() + offset, piece);
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                         return true;
                                     });
        });
        // Holds its body back until release(): a download that is still running.
        server_.Get("/held.bin", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body_.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Blocks the server's thread for this request. Once
                                         // released the future stays ready, so later calls and
                                         // requests pass straight through.
                                         released_.wait();
                                         sink.write(body_.data() + offset, length);
                                         return true;
                                     });
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        // The port is known only once the server is up, so url() depends on this having run.
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    ~FileServer() {
        // Must come first: a handler still blocked in released_.wait() would keep the server from
        // finishing, and join() would never return.
        release();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void release() {
        // A promise may be fulfilled only once and a second set_value() throws. The exchange lets
        // a test release the body early and the destructor call this again.
        if (!releasing_.exchange(true)) release_.set_value();
    }

private:
    std::string body_;
    std::promise<void> release_;
    // Initialised from release_, so it has to be declared after it.
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> releasing_{false};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Builds 300 KiB whose bytes run 0, 131, 11, 142 and so on, repeating every 251 bytes. As 251 does
// not divide the 16 KiB piece size, a piece that is lost, doubled or swapped changes the content.
// Zero bytes and line feeds occur too, which would expose text handling.
std::string sampleBody() {
    std::string body(300 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 131) % 251);
    return body;
}

// Hears the framework messages the worker's notifications turn into.
struct NotificationView : View {
    void onMessage(const Message& message) override { heard->push_back("view:" + message.name()); }
    // Points at the fixture's log_ and is not owned; it must be set before the first message
    // arrives.
    std::vector<std::string>* heard = nullptr;
};

class ThreadManagerTest : public CoreFixture {
protected:
    ThreadManagerTest() : host_(engine::SceneObject::create("GameManager")) {
        threads_ = &host_.addComponent<ThreadManager>();
        view_ = &host_.addComponent<NotificationView>();
        view_->heard = &log_;
        view_->registerMessage(view_, {NotiConst::UPDATE_PROGRESS, NotiConst::UPDATE_DOWNLOAD});
        // The process id keeps test processes running side by side out of each other's files.
        // Leftovers under the same id are removed before the directory is made.
        dir_ = fs::path(CITY_BUILD_DIR) / "tests/core" /
               ("thread-downloads-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        step();
    }
    ~ThreadManagerTest() override { fs::remove_all(dir_); }

    // Returns a callback that adds one entry to log_ and one to params_ per call, so params_[i]
    // belongs to the i-th name in callbackNames(). It captures the fixture and must not be called
    // after it is gone.
    ThreadManager::Callback recorder() {
        return [this](const NotiData& data) {
            if (std::this_thread::get_id() != mainThread_) offMainThread_ = true;
            log_.push_back("callback:" + data.evName);
            // The pointer form of any_cast gives null instead of throwing when the parameter is
            // empty or not a string.
            const auto* text = std::any_cast<std::string>(&data.evParam);
            params_.push_back(text ? *text : "(none)");
        };
    }

    // Steps frames until `name` has been delivered or a generous bound passes.
    bool stepUntilDelivered(const std::string& name) {
        // 5000 rounds of 2 ms give the background work at least ten seconds. The log is searched
        // from its start, so a name that was delivered earlier is found after a single step;
        // waiting for a second delivery needs a loop of its own.
        for (int i = 0; i < 5000; ++i) {
            step();
            for (const std::string& entry : log_)
                if (entry == "callback:" + name) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::vector<std::string> callbackNames() const {
        std::vector<std::string> names;
        for (const std::string& entry : log_)
            if (entry.rfind("callback:", 0) == 0) names.push_back(entry.substr(9));
        // "callback:" is nine characters long. Entries from the view are skipped, which keeps the
        // indices in line with params_.
        return names;
    }

    engine::SceneObject& host_;
    ThreadManager* threads_;
    NotificationView* view_;
    fs::path dir_;
    std::vector<std::string> log_;
    std::vector<std::string> params_;
    // Taken while the fixture is constructed, on the thread that later calls step().
    std::thread::id mainThread_ = std::this_thread::get_id();
    bool offMainThread_ = false;
};

TEST_F(ThreadManagerTest, DownloadWritesTheFileAndReportsInOrderOnTheMainThread) {
    const std::string body = sampleBody();
    FileServer server(body);
    // The fixture does not create "sub", so the download has to make the missing directory itself.
    const std::string file = (dir_ / "sub" / "file.bin").string();
    threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server.url("/file.bin"), file}}, recorder());
    ASSERT_TRUE(stepUntilDelivered(NotiConst::UPDATE_DOWNLOAD));
    EXPECT_FALSE(offMainThread_);
    EXPECT_EQ(threads_->currentDownloadFile(), file);

    const std::vector<std::string> names = callbackNames();
    // At least two progress reports and the final one; the exact number depends on timing.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.back(), NotiConst::UPDATE_DOWNLOAD);
    EXPECT_EQ(params_.back(), file);
    const std::regex speed(R"(\d+\.\d\d kb/s)");
    // Stops before the last entry, which is the completion and carries the file path instead of a
    // speed.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_EQ(names[i], NotiConst::UPDATE_PROGRESS) << i;
        EXPECT_TRUE(std::regex_match(params_[i], speed)) << params_[i];
    }
    // Each notification reaches the callback first, then the listening view.
    ASSERT_EQ(log_.size(), 2 * names.size());
    // Three notifications, for example, give six log entries, with callbacks at 0, 2 and 4 and the
    // view at 1, 3 and 5.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(log_[2 * i], "callback:" + names[i]);
        EXPECT_EQ(log_[2 * i + 1], "view:" + names[i]);
    }

    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str().size(), body.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KiB of binary data.
    EXPECT_TRUE(written.str() == body);
}

TEST_F(ThreadManagerTest, ExtractJobReportsADownloadWithoutParameter) {
    engine::log::ScopedCapture log;
    threads_->AddEvent({NotiConst::UPDATE_EXTRACT, {"a", "b"}}, recorder());
    ASSERT_TRUE(stepUntilDelivered(NotiConst::UPDATE_DOWNLOAD));
    // The 2 is the number of parameters passed with the job.
    EXPECT_TRUE(log->contains("Thread evParams: >>2"));
    // An extract job ends with the same UPDATE_DOWNLOAD name as a download, and sends no progress
    // before it.
    EXPECT_EQ(callbackNames(), std::vector<std::string>{NotiConst::UPDATE_DOWNLOAD});
    EXPECT_EQ(params_, std::vector<std::string>{"(none)"});
}

TEST_F(ThreadManagerTest, FailedDownloadIsLoggedAndNeverReportedAsDone) {
    FileServer server("unused");
    engine::log::ScopedCapture log;
    const std::string file = (dir_ / "missing.bin").string();
    const std::string failure =
        "Download of " + server.url("/missing") + " failed: HTTP/1.1 404 Not Found";
    threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server.url("/missing"), file}}, recorder());
    // A failed download delivers no completion to wait for, so this job supplies one. Its missing
    // parameter tells it apart from a download, which would report its file path.
    threads_->AddEvent({NotiConst::UPDATE_EXTRACT, {}}, recorder());
    ASSERT_TRUE(stepUntilDelivered(NotiConst::UPDATE_DOWNLOAD));
    // The extract job may finish before the server's 404 has come back, so the failure message
    // gets its own wait.
    for (int i = 0; i < 5000 && !log->contains(failure); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more frame delivers a completion that might have been queued along with the failure.
    step();
    const std::vector<std::string> names = callbackNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == NotiConst::UPDATE_DOWNLOAD) {
            EXPECT_EQ(params_[i], "(none)") << "only the extract job reports an end";
        }
    EXPECT_EQ(
        log->count("Download of " + server.url("/missing") + " failed: HTTP/1.1 404 Not Found"), 1u)
        << (log->texts().empty() ? "" : log->texts().front());
    // The 404 response has a body, "gone", which must not end up on disk.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ThreadManagerTest, TheNextJobIsTakenWhileADownloadRuns) {
    const std::string body = sampleBody();
    FileServer server(body);
    const std::string held = (dir_ / "held.bin").string();
    const std::string quick = (dir_ / "quick.bin").string();
    threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server.url("/held.bin"), held}}, recorder());
    threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server.url("/file.bin"), quick}}, recorder());
    // Lists the files of finished downloads in the order of their completion, pairing each
    // callback name with the parameter at the same index.
    auto doneFiles = [this] {
        std::vector<std::string> files;
        for (size_t i = 0; i < params_.size(); ++i)
            if (callbackNames()[i] == NotiConst::UPDATE_DOWNLOAD) files.push_back(params_[i]);
        return files;
    };
    ASSERT_TRUE(stepUntilDelivered(NotiConst::UPDATE_DOWNLOAD))
        << "the second download ends while the first is held";
    EXPECT_EQ(doneFiles(), std::vector<std::string>{quick});
    // The held download is still running, so a job stops counting as pending when it is taken, not
    // when it ends.
    EXPECT_EQ(threads_->pendingJobs(), 0u);

    server.release();
    // stepUntilDelivered() would return at once here, because the quick download's completion is
    // already in the log.
    for (int i = 0; i < 5000 && doneFiles().size() < 2; ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Completion order, the reverse of the order in which the jobs were queued.
    EXPECT_EQ(doneFiles(), (std::vector<std::string>{quick, held}));
    for (const std::string& file : {quick, held}) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream written;
        written << in.rdbuf();
        EXPECT_TRUE(written.str() == body) << file;
    }
}

TEST_F(ThreadManagerTest, JobErrorsAreLoggedAndTheWorkerGoesOn) {
    engine::log::ScopedCapture log;
    // One parameter where a download needs two, so the job fails before any transfer. The extract
    // job behind it can only be delivered if the worker outlived that error.
    threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {"only-url"}}, recorder());
    threads_->AddEvent({NotiConst::UPDATE_EXTRACT, {}}, recorder());
    ASSERT_TRUE(stepUntilDelivered(NotiConst::UPDATE_DOWNLOAD));
    EXPECT_TRUE(log->contains("UpdateDownload needs a url and a destination file"));
    EXPECT_EQ(threads_->pendingJobs(), 0u);
}

TEST_F(ThreadManagerTest, NotificationsAfterAFailingReceiverWaitForTheNextFrame) {
    engine::log::ScopedCapture quiet;
    bool failed = false;
    auto failOnce = [&](const NotiData& data) {
        // Logged before the throw, so the failing call is counted as well.
        log_.push_back("callback:" + data.evName);
        if (!failed) {
            failed = true;
            throw std::runtime_error("receiver failed");
        }
    };
    threads_->AddEvent({NotiConst::UPDATE_EXTRACT, {}}, failOnce);
    threads_->AddEvent({NotiConst::UPDATE_EXTRACT, {}}, failOnce);
    // Both notifications are waiting before the frame that delivers them.
    for (int i = 0; i < 5000 && threads_->pendingNotifications() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // No step() ran during the wait, so nothing has been delivered and both are still queued.
    ASSERT_EQ(threads_->pendingNotifications(), 2u);
    step();
    // The throw ends delivery for this frame but does not escape step(): one notification is used
    // up and the other stays queued.
    EXPECT_EQ(callbackNames().size(), 1u);
    EXPECT_EQ(threads_->pendingNotifications(), 1u);
    step();
    // Two calls in total, not three: the notification whose receiver threw is not delivered again.
    EXPECT_EQ(callbackNames(), std::vector<std::string>(2, NotiConst::UPDATE_DOWNLOAD));
    EXPECT_EQ(threads_->pendingNotifications(), 0u);
}

}  // namespace
}  // namespace city::test
