/*
 * Runs the update download job of a ThreadManager against small HTTP servers on this machine and
 * checks what it leaves on disk, logs and reports back. The fixture points the data folder at a
 * scratch directory and shortens the shared download limits, so that bad answers fail within
 * seconds. The tests queue the job and step frames until a failure line is in the captured log or
 * a notification has arrived. A destination file must then hold either its old content or the
 * complete new body.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/startup/NotiConst.h"
#include "core/threads/ThreadManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSettings.h"
#include "support/Files.h"
#include "support/LoopbackServing.h"
#include "support/RawHttpServer.h"
#include "support/ResidentSize.h"
#include "support/Sanitizer.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::test::RawConnection;
using ::test::RawHttpServer;

constexpr const char* kOldContent = "the good file from the last update";
constexpr size_t kBodySize = 2815;

// Because 7 and 26 share no factor, the text runs through all 26 letters before it repeats: a, h,
// o, v, c and so on (i = 4 gives 28 % 26 = 2, a 'c'). A piece that is missing or moved by a few
// bytes therefore shows in a comparison.
std::string fileBody() {
    std::string body(kBodySize, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

using ::test::filesIn;
using ::test::residentBytes;

// Answers of every kind a content server gives, good and bad.
class ContentServer {
public:
    ContentServer() {
        server_.set_keep_alive_max_count(1);
        const std::string body = fileBody();
        server_.Get("/file.bin", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        auto status = [this](const char* path, int code) {
            server_.Get(path, [code](const httplib::Request&, httplib::Response& res) {
                res.status = code;
                // HTTP allows no body with 204 and 304, so just the other two carry a page. The
                // 302 has no Location header, which leaves the client nowhere to go.
                if (code == 404 || code == 302) res.set_content("<html>no</html>", "text/html");
            });
        };
        status("/missing", 404);
        status("/not-modified", 304);
        status("/no-content", 204);
        status("/found-nowhere", 302);
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t, httplib::DataSink& sink) {
                                                 static const std::string piece(64 * 1024, 'x');
                                                 // The sink is never told that the body is done, so
                                                 // the stream has no end of its own. A failed write
                                                 // returns false, and that ends the provider once the
                                                 // client has hung up.
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    // Stopping comes first because it makes the serving thread return; a join before it would wait
    // forever. The thread must be joined before its member is destroyed, or std::thread ends the
    // process.
    ~ContentServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class UpdateDownloadTest : public CoreFixture {
protected:
    UpdateDownloadTest() : host_(engine::SceneObject::create("GameManager")) {
        threads_ = &host_.addComponent<ThreadManager>();
        dir_ = fs::path(CITY_BUILD_DIR) / "tests/core" /
               ("update-downloads-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        runtime().host().setDataDirectory(dir_ / "data");
        // The silent server has to hit the 1 s low-speed window before the 5 s overall limit,
        // since its case expects the low-speed message. The cap 1 << 20 is the 1048576 that the
        // endless case looks for.
        engine::WebLimits limits;
        limits.connect = 300ms;
        limits.lowSpeedBytes = 1000;
        limits.lowSpeedWindow = 1s;
        limits.overall = 5s;
        limits.maxBodyBytes = 1 << 20;
        engine::WebSettings::instance().setLimits(engine::WebKind::Download, limits);
        step();
    }
    ~UpdateDownloadTest() override {
        // The limits live in a process-wide object, so without this later tests would run with the
        // short ones.
        engine::WebSettings::instance().restoreDefaults();
        fs::remove_all(dir_);
    }

    ThreadManager::Callback recorder() {
        return [this](const NotiData& data) {
            // The pointer form of any_cast gives null for another type instead of throwing, so a
            // notification without text is recorded as its name plus ":(none)".
            const auto* text = std::any_cast<std::string>(&data.evParam);
            delivered_.push_back(data.evName + ":" + (text ? *text : "(none)"));
        };
    }
    bool wasDelivered(const std::string& entry) const {
        return std::find(delivered_.begin(), delivered_.end(), entry) != delivered_.end();
    }
    // Steps frames until the condition holds or a generous bound passes.
    bool stepUntil(const std::function<bool()>& condition) {
        // At least 5000 times 2 ms, so 10 s, which is longer than the 5 s overall limit on a
        // download. The condition is tested before each step, so nothing runs if it already holds.
        for (int i = 0; i < 5000 && !condition(); ++i) {
            step();
            std::this_thread::sleep_for(2ms);
        }
        return condition();
    }
    static size_t failuresOf(const engine::log::CaptureSink& log, const std::string& url) {
        size_t count = 0;
        for (const std::string& text : log.texts())
            count += text.starts_with("Download of " + url + " failed: ") ? 1 : 0;
        return count;
    }
    static std::string failureOf(const engine::log::CaptureSink& log, const std::string& url) {
        for (const std::string& text : log.texts())
            if (text.starts_with("Download of " + url + " failed: ")) return text;
        return {};
    }
    // Runs the download job until it has reported done or failed, then one
    // more job, so anything the download would still report has arrived.
    void download(const std::string& url, const std::string& file,
                  const engine::log::CaptureSink& log) {
        threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {url, file}}, recorder());
        // A fatal assertion in here leaves just this method, and the calling test goes on to its
        // own checks.
        ASSERT_TRUE(stepUntil([&] {
            return failuresOf(log, url) > 0 || wasDelivered("UpdateDownload:" + file);
        })) << url;
        // Callers therefore find only what arrived after the first result. The extract job's own
        // notification has the same event name but no text, hence "(none)" below.
        delivered_.clear();
        threads_->AddEvent({NotiConst::UPDATE_EXTRACT, {}}, recorder());
        ASSERT_TRUE(stepUntil([&] { return wasDelivered("UpdateDownload:(none)"); }));
    }
    engine::SceneObject& host_;
    ThreadManager* threads_;
    fs::path dir_;
    std::vector<std::string> delivered_;
};

TEST_F(UpdateDownloadTest, AFailedDownloadLeavesTheOldDestinationAsItWas) {
    ContentServer server;
    // Promises 2815 bytes but sends 1407, which leaves 2815 - 1407 = 1408, the count its case
    // expects in the error.
    RawHttpServer cutShort([](RawConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 2815\r\n\r\n" + fileBody().substr(0, 1407));
    });
    RawHttpServer silent([](RawConnection& c) {
        c.readRequest();
        c.holdOpen();
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(::test::closedPort());
    // The error is a part of the logged reason, not the whole text; "onnect" fits both a capital
    // and a small c.
    struct Case {
        const char* name;
        std::string url;
        std::string error;
        bool destinationIsFolder = false;
    };
    const Case cases[] = {
        {"connection refused", refused + "/file.bin", "onnect"},
        {"404", server.url("/missing"), "404 Not Found"},
        {"304", server.url("/not-modified"), "304 Not Modified"},
        {"204", server.url("/no-content"), "answered without content"},
        {"302 without Location", server.url("/found-nowhere"), "(not followed)"},
        {"cut short of its length", cutShort.url("/file.bin"), "1408 bytes remaining"},
        {"never answered", silent.url("/file.bin"), "stopped by the low-speed limit"},
        {"endless body", server.url("/endless"), "stopped by the size cap (1048576 bytes)"},
        {"good answer, destination is a folder", server.url("/file.bin"), "cannot replace", true},
        {"404, destination is a folder", server.url("/missing"), "404 Not Found", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path folder = dir_ / ("case-" + std::to_string(index++));
        const fs::path file = folder / "update.zip";
        // A folder under the file's name cannot be replaced by a file, so even a good answer has
        // to fail and leave the folder alone.
        if (c.destinationIsFolder) {
            fs::create_directories(file);
        } else {
            fs::create_directories(folder);
            std::ofstream(file, std::ios::binary) << kOldContent;
        }
        engine::log::ScopedCapture log;
        download(c.url, file.string(), *log);
        EXPECT_EQ(failuresOf(*log, c.url), 1u) << c.name;
        EXPECT_NE(failureOf(*log, c.url).find(c.error), std::string::npos)
            << c.name << ": " << failureOf(*log, c.url);
        EXPECT_FALSE(wasDelivered("UpdateDownload:" + file.string())) << c.name;
        if (c.destinationIsFolder) {
            EXPECT_TRUE(fs::is_directory(file)) << c.name;
        } else {
            EXPECT_EQ(::test::readText(file), kOldContent) << c.name;
        }
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"update.zip"})
            << c.name << ": no temporary file is left";
    }
}

TEST_F(UpdateDownloadTest, ACompleteDownloadReplacesTheOldFile) {
    ContentServer server;
    const fs::path file = dir_ / "update.zip";
    std::ofstream(file, std::ios::binary) << kOldContent;
    engine::log::ScopedCapture log;
    download(server.url("/file.bin"), file.string(), *log);
    EXPECT_EQ(::test::readText(file), fileBody());
    EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"data", "update.zip"}));
    EXPECT_EQ(failuresOf(*log, server.url("/file.bin")), 0u);
}

TEST_F(UpdateDownloadTest, ARelativeDestinationLiesUnderThePersistentDataFolder) {
    ContentServer server;
    const std::string relative = "updates/" + std::to_string(::getpid()) + "/patch.zip";
    engine::log::ScopedCapture log;
    download(server.url("/file.bin"), relative, *log);
    EXPECT_EQ(::test::readText(dir_ / "data" / relative), fileBody());
    EXPECT_FALSE(fs::exists(fs::current_path() / relative));
    EXPECT_EQ(threads_->currentDownloadFile(), relative) << "reported as the game named it";
}

TEST_F(UpdateDownloadTest, AFailureInAFolderOfItsOwnLeavesNoFolderBehind) {
    ContentServer server;
    // Neither folder exists yet. Testing for the upper one afterwards shows that the whole new
    // chain is gone, not just its last folder.
    const fs::path file = dir_ / "new" / "deeper" / "update.zip";
    engine::log::ScopedCapture log;
    download(server.url("/endless"), file.string(), *log);
    EXPECT_EQ(failuresOf(*log, server.url("/endless")), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "new"));
}

TEST_F(UpdateDownloadTest, AnEndlessBodyStreamsToDiskInBoundedMemory) {
    constexpr size_t kCap = 128 << 20;
    // Starts from the fixture's limits, so the 5 s overall limit still holds and the 128 MiB must
    // arrive within it for the size cap to be what stops the download.
    engine::WebLimits limits = engine::WebSettings::instance().limits(engine::WebKind::Download);
    limits.maxBodyBytes = kCap;
    engine::WebSettings::instance().setLimits(engine::WebKind::Download, limits);
    ContentServer server;
    const fs::path file = dir_ / "update.zip";
    std::ofstream(file, std::ios::binary) << kOldContent;
    engine::log::ScopedCapture log;
    const size_t before = residentBytes();
    size_t peak = before;
    const std::string url = server.url("/endless");
    threads_->AddEvent({NotiConst::UPDATE_DOWNLOAD, {url, file.string()}}, recorder());
    ASSERT_TRUE(stepUntil([&] {
        peak = std::max(peak, residentBytes());
        return failuresOf(*log, url) > 0;
    }));
    EXPECT_NE(failureOf(*log, url).find("size cap (134217728 bytes)"), std::string::npos)
        << failureOf(*log, url);
    // Buffering the body would add up to 128 MiB, while the allowed growth is 32 MiB. As peak
    // starts at before and is only ever raised, the unsigned subtraction cannot wrap.
    if (::test::kResidentSizeMeasuresTheCode) {
        EXPECT_LT(peak - before, kCap / 4) << "resident memory grew with the body";
    }
    EXPECT_EQ(::test::readText(file), kOldContent);
}

}  // namespace
}  // namespace city::test
