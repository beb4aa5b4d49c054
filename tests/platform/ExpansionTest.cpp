/*
 * Tests where the expansion file is looked for and when the check decides to fetch it. On emulated
 * Android, and in the path tests, a RecordingExpansionDownloader notes the requested paths; on the
 * desktop a WebExpansionDownloader fetches over HTTP from a loopback server. A test prepares
 * platform and files first, then calls place() to start the check and settle() to step frames, and
 * finally reads fetchStarted() and the downloader. The storage root lies in the test's data
 * folder.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PlatformFixture.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSystem.h"
#include "platform/DownloadObbExample.h"
#include "platform/RecordingExpansionDownloader.h"
#include "platform/WebExpansionDownloader.h"
#include "support/LoopbackServing.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;
using engine::device::AndroidShell;
using engine::device::ShellCall;

TEST(ExpansionPaths, AreFormedFromStoragePackageAndVersionCode) {
    struct Case {
        ExpansionStorage storage;
        std::optional<std::string> directory;
        std::string mainFile;
    };
    const Case cases[] = {
        {{"/storage/emulated/0", true, "com.pelloro.city", 4251},
         "/storage/emulated/0/Android/obb/com.pelloro.city",
         "/storage/emulated/0/Android/obb/com.pelloro.city/main.4251.com.pelloro.city.obb"},
        {{"/sdcard", true, "a.b", 7},
         "/sdcard/Android/obb/a.b",
         "/sdcard/Android/obb/a.b/main.7.a.b.obb"},
        {{"/sdcard", false, "a.b", 7}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        RecordingExpansionDownloader downloader(c.storage);
        EXPECT_EQ(downloader.expansionDirectory(), c.directory);
        // Unmounted storage yields no directory, so there is no path to form and the case's empty
        // mainFile is not compared.
        if (c.directory) {
            EXPECT_EQ(downloader.mainExpansionPath(*c.directory), c.mainFile);
        }
    }
}

// A scene object with the expansion check, on storage in the test's data folder.
class ExpansionTest : public PlatformFixture {
protected:
    ExpansionTest() {
        storage_ = {(data() / "external").string(), true, "com.pelloro.city", 12};
        // Must match what the check derives from storage_: the storage root, then Android/obb,
        // then the package. The folder is not created here; putMainFile() or a fetch does that.
        obbFolder_ = data() / "external/Android/obb/com.pelloro.city";
    }
    DownloadObbExample& place(const ExpansionStorage& storage, const std::string& url = "") {
        engine::SceneObject& object = engine::SceneObject::create("obb");
        // The object stays inactive while the fields are filled in, so the check starts with the
        // given storage and address and not with its defaults.
        object.setActive(false);
        auto& check = object.addComponent<DownloadObbExample>();
        check.storage = storage;
        check.downloadUrl = url;
        object.setActive(true);
        return check;
    }
    void putMainFile(int version) {
        fs::create_directories(obbFolder_);
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement, before a check can look for it.
        std::ofstream(obbFolder_ / ("main." + std::to_string(version) + ".com.pelloro.city.obb"))
            << "obb";
    }
    std::vector<std::string> fetched(const DownloadObbExample& check) {
        // The cast gives null both for no downloader and for one of another type. The text "not
        // recorded" then makes a test for an empty list fail instead of passing by accident.
        auto* recorded = dynamic_cast<RecordingExpansionDownloader*>(check.downloader());
        return recorded ? recorded->fetched() : std::vector<std::string>{"not recorded"};
    }

    ExpansionStorage storage_;
    fs::path obbFolder_;
};

TEST_F(ExpansionTest, OnAndroidAMissingMainFileStartsTheStoreDownloader) {
    emulateAndroid();
    putMainFile(11);  // the previous version's file no longer counts
    DownloadObbExample& check = place(storage_);
    settle();
    EXPECT_TRUE(check.fetchStarted());
    EXPECT_EQ(fetched(check),
              std::vector<std::string>{(obbFolder_ / "main.12.com.pelloro.city.obb").string()});
}

TEST_F(ExpansionTest, OnAndroidAPresentFileOrUnmountedStorageFetchesNothing) {
    emulateAndroid();
    putMainFile(12);
    DownloadObbExample& present = place(storage_);
    ExpansionStorage unmounted = storage_;
    unmounted.mounted = false;
    // No file exists for version 13, so the main.12 file on disk cannot be the reason nothing is
    // fetched; that leaves the unmounted storage.
    unmounted.versionCode = 13;
    DownloadObbExample& offline = place(unmounted);
    settle();
    EXPECT_FALSE(present.fetchStarted());
    EXPECT_FALSE(offline.fetchStarted());
    EXPECT_TRUE(fetched(present).empty());
    EXPECT_TRUE(fetched(offline).empty());
}

TEST_F(ExpansionTest, OnTheDesktopNothingIsFetchedWithoutAnAddress) {
    // The storage is mounted and the file is missing, so the empty address alone holds the fetch
    // back; no downloader is even made.
    DownloadObbExample& check = place(storage_);
    settle();
    EXPECT_FALSE(check.fetchStarted());
    EXPECT_EQ(check.downloader(), nullptr);
}

TEST_F(ExpansionTest, RestartGoesToTheShellWhichIsThenReleased) {
    emulateAndroid();
    DownloadObbExample& check = place(storage_);
    check.doRestart(250);
    // The delay reaches the shell as text. The calls are compared as a whole list, so an
    // additional call would fail the test too.
    const std::vector<ShellCall> expected = {{AndroidShell::kRestartMethod, "250"}};
    EXPECT_EQ(AndroidShell::instance().calls(), expected);
    EXPECT_EQ(AndroidShell::instance().releaseCount(), 1);
}

// The desktop downloader against a real loopback server.
class ExpansionWebTest : public ExpansionTest {
protected:
    ExpansionWebTest() {
        // Closes a connection after one response, so no idle connection holds up the server when
        // the destructor stops it.
        server_.set_keep_alive_max_count(1);
        server_.Get("/main.obb", [](const httplib::Request&, httplib::Response& res) {
            // 200000 bytes plus the three of "end" give the 200003 checked later; the marker shows
            // that the tail arrived and not just the right amount.
            res.set_content(std::string(200000, 'x') + "end", "application/octet-stream");
        });
        server_.Get("/cut.obb", [](const httplib::Request&, httplib::Response& res) {
            // The error comes with a body, so a downloader that ignored the status would have
            // something to save.
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    ~ExpansionWebTest() override {
        // stop() must come before join(), because the serving thread runs until the server is
        // stopped. The join is required too: destroying a joinable std::thread ends the program.
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Steps frames until the fetch routine finished or a generous bound passes.
    void settleFetch(const WebExpansionDownloader& downloader) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A fetch needs both stepped frames and real time for the network, hence a settle() and a
        // short sleep per round. Running out of time is not reported here; the caller sees it in
        // finishedFetches().
        while (downloader.finishedFetches() == 0 && std::chrono::steady_clock::now() < giveUp) {
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        settle(3);
    }

    engine::WebSystem web_{runtime_};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(ExpansionWebTest, TheFileArrivesWholeAtTheMainFilePath) {
    DownloadObbExample& check = place(storage_, url("/main.obb"));
    settle();
    ASSERT_TRUE(check.fetchStarted());
    auto* downloader = dynamic_cast<WebExpansionDownloader*>(check.downloader());
    ASSERT_NE(downloader, nullptr);
    const fs::path file = obbFolder_ / "main.12.com.pelloro.city.obb";
    settleFetch(*downloader);
    EXPECT_EQ(downloader->finishedFetches(), 1);
    ASSERT_TRUE(downloader->lastFetchWorked());
    std::ifstream in(file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(body.size(), 200003u);
    EXPECT_EQ(body.substr(body.size() - 3), "end");
    // Only the file itself: no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(obbFolder_), fs::directory_iterator()), 1);
    // Next start: present, so nothing is fetched.
    DownloadObbExample& again = place(storage_, url("/main.obb"));
    settle();
    EXPECT_FALSE(again.fetchStarted());
}

TEST_F(ExpansionWebTest, AFailedFetchLeavesNoFile) {
    DownloadObbExample& check = place(storage_, url("/cut.obb"));
    settle();
    auto* downloader = dynamic_cast<WebExpansionDownloader*>(check.downloader());
    ASSERT_NE(downloader, nullptr);
    const fs::path file = obbFolder_ / "main.12.com.pelloro.city.obb";
    settleFetch(*downloader);
    // A failed fetch counts as finished too, which is what lets settleFetch() return before its
    // time limit.
    EXPECT_EQ(downloader->finishedFetches(), 1);
    EXPECT_FALSE(downloader->lastFetchWorked());
    EXPECT_FALSE(fs::exists(file));
    // is_empty throws for a missing folder, so this also relies on the fetch having created it
    // before it failed.
    EXPECT_TRUE(fs::is_empty(obbFolder_));
}

}  // namespace
}  // namespace city::test
