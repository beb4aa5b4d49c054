/*
 * Checks the picture cache behind the resource manager: its keys, downloads shared between
 * requests, copies on disk, trimming, local loads and uploads. A request goes to a loopback server
 * on its own thread, and its callbacks run during the frames that waitFor() steps; cache hits and
 * refused uploads answer inside the call. Addresses are reduced to a key from their last two
 * parts, and that key decides both which requests share a download and which cached picture serves
 * them. The last test takes the same paths from a script.
 */
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "BundleFixture.h"
#include "ResourceScripts.h"
#include "ZipFixture.h"
#include "engine/assets/Texture.h"
#include "engine/lua/Lua.h"
#include "engine/web/WebSystem.h"
#include "resources/NetImages.h"
#include "support/LoopbackServing.h"

namespace city::test {
namespace {

using engine::Ref;
using engine::Texture;

// The bytes go into a string because both the server's answer and writeFile() take one.
std::string png(int width, int height) {
    const std::vector<uint8_t> bytes = Texture(width, height).encodeToPng();
    return std::string(bytes.begin(), bytes.end());
}

// The key drops everything from the first "?" before it splits at slashes, so "a/b?c/d" gives
// "a_b". On disk a versioned picture gets a folder named after the key without its extension and a
// file named after the version; other addresses give an empty folder and the plain key.
TEST(NetImageNamesTest, KeysAndDiskNamesComeFromTheLastTwoParts) {
    const std::pair<const char*, const char*> keys[] = {
        {"http://h/123/head.png?ver=5", "123_head.png"},
        {"http://h/123/head.png", "123_head.png"},
        {"head.png?x", "head.png"},
        {"a/b?c/d", "a_b"},
    };
    for (const auto& [url, key] : keys)
        EXPECT_EQ(NetImages::UrlToABName(url), key) << url;
    struct Case {
        const char* url;
        const char* imagePath;
        const char* fileName;
    };
    // Only the text between the first and second "?" counts as the version. The query of "a.b" is
    // ignored and its name kept whole, and an address without a slash leaves both outputs
    // untouched.
    const Case names[] = {
        {"http://h/123/head.png?ver=5", "123_head", "ver=5.png"},
        {"http://h/123/head.png?ver=5?more", "123_head", "ver=5.png"},
        {"http://h/123/head.png", "", "123_head.png"},
        {"http://h/123/a.b?v=1", "", "123_a.b"},
        {"plain", "old", "old"},
    };
    for (const Case& c : names) {
        // Preset so that an output the call does not write can be told from one it empties.
        std::string imagePath = "old", fileName = "old";
        NetImages::UrlToFileName(c.url, imagePath, fileName);
        EXPECT_EQ(imagePath, c.imagePath) << c.url;
        EXPECT_EQ(fileName, c.fileName) << c.url;
    }
}

// Pictures under /<id>/<name> on a loopback server, and an upload endpoint
// that records the parts of each form in order.
class NetImagesTest : public BundleFixture {
protected:
    NetImagesTest() {
        server_.Get(R"(/(\w+)/(\w+)\.png)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        // Counted before the 404 is decided, so failed downloads are included in
                        // the hits.
                        ++hits_;
                        if (req.matches[1] == "missing") {
                            res.status = 404;
                            return;
                        }
                        res.set_content(png(3, 2), "image/png");
                    });
        // Reads the form part by part, which keeps the order in which the parts were sent.
        server_.Post("/upload", [this](const httplib::Request&, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
            // This runs on the server's thread, while the test reads the parts from its own.
            std::lock_guard lock(mutex_);
            reader(
                [this](const httplib::MultipartFormData& part) {
                    // Called once at the start of each part; the bytes are filled in by the next
                    // callback.
                    parts_.push_back({part.name, part.filename, part.content_type, ""});
                    return true;
                },
                [this](const char* data, size_t size) {
                    // The content of one part may come in several pieces, so each is appended to
                    // the part opened last.
                    std::get<3>(parts_.back()).append(data, size);
                    return true;
                });
            res.set_content("http://h/77/new.png", "text/plain");
        });
        server_.Post("/broken",
                     [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // Without kept-alive connections, none is left waiting for another request when the server
        // is stopped.
        server_.set_keep_alive_max_count(1);
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    // The thread must be joined before the member is destroyed, since destroying a running
    // std::thread ends the program; stopping the server is what lets the join return.
    ~NetImagesTest() override {
        server_.stop();
        thread_.join();
    }

    NetImages& images() { return resources_->netImages(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Polls for up to 300 rounds of 5 milliseconds and one frame each. Running out of rounds is
    // not reported, so the checks after it must notice.
    template <class F>
    void waitFor(F done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            settle();
        }
    }
    // A PNG file of the data folder as a file:// address.
    std::string localPng(const std::string& name, int w, int h) {
        writeFile(data() / name, png(w, h));
        return "file://" + (data() / name).string();
    }

    engine::WebSystem web_{runtime_};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> hits_{0};
    // Guards parts_, which the upload handler fills on the server's thread.
    std::mutex mutex_;
    // name, file name, content type, bytes
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> parts_;
};

TEST_F(NetImagesTest, OneDownloadServesEveryRequestOfTheSameKeyInOrder) {
    std::vector<std::string> calls;
    // Native callbacks get the texture and the address their own request used, even if another
    // request's download served them.
    const auto native = [&](std::string tag) {
        return [&calls, tag](Ref<Texture> t, const std::string& u) {
            calls.push_back(tag + ":" + (t ? std::to_string(t->width()) : "none") + ":" + u);
        };
    };
    // Script callbacks get a null address after a download and the requested address after a cache
    // hit, noted here as "-" and the text.
    const auto script = [&](std::string tag) {
        return [&calls, tag](Ref<Texture> t, const std::string* cached) {
            calls.push_back(tag + ":" + (t ? "tex" : "none") + ":" + (cached ? *cached : "-"));
        };
    };
    const std::string first = url("/123/head.png?ver=5");
    // Differs from the first only in its version, so both have the key 123_head.png and share one
    // download.
    const std::string second = url("/123/head.png?ver=6");
    images().LoadAssetFromNet(first, script("s1"), native("n1"));
    images().LoadAssetFromNet(second, {}, native("n2"));
    EXPECT_EQ(images().loadNetRequests().at("123_head.png").size(), 2u);
    waitFor([&] { return calls.size() == 3; });
    // After a download the requests are answered in the order they were made, and within one
    // request the native callback comes before the script's. A cache hit, further down, calls the
    // script first.
    EXPECT_EQ(calls, (std::vector<std::string>{"n1:3:" + first, "s1:tex:-", "n2:3:" + second}));
    EXPECT_EQ(hits_, 1);
    EXPECT_TRUE(images().loadNetRequests().empty());

    calls.clear();
    const std::string third = url("/123/head.png?ver=7");
    images().LoadAssetFromNet(third, script("s3"), native("n3"));
    EXPECT_EQ(calls, (std::vector<std::string>{"s3:tex:" + third, "n3:3:" + third}))
        << "a cache hit answers at once, whatever the version";
    EXPECT_EQ(hits_, 1);
}

TEST_F(NetImagesTest, AFailedDownloadCallsNobodyAndTheNextRequestTriesAgain) {
    int calls = 0;
    const auto count = [&](Ref<Texture>, const std::string&) { ++calls; };
    images().LoadAssetFromNet(url("/missing/a.png"), {}, count);
    // Callbacks are not told about a failure, so the only sign to wait for is that the table of
    // open requests empties.
    waitFor([&] { return images().loadNetRequests().empty(); });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(images().netImages().empty());
    images().LoadAssetFromNet(url("/missing/a.png"), {}, count);
    waitFor([&] { return images().loadNetRequests().empty(); });
    // A second hit shows that the failure was not remembered and blocked nothing.
    EXPECT_EQ(hits_, 2);
}

TEST_F(NetImagesTest, ADownloadedPictureIsCopiedToTheHeadFolder) {
    bool done = false;
    images().LoadAssetFromNet(url("/123/head.png?ver=5"), {},
                              [&](Ref<Texture>, const std::string&) { done = true; });
    waitFor([&] { return done; });
    const fs::path head = data() / "head";
    EXPECT_EQ(NetImages::headFilePath(), head.string());
    // The folder comes from the key without its extension, the file name from the version.
    EXPECT_EQ(filesUnder(head), std::vector<std::string>{"123_head/ver=5.png"});
    auto saved = Texture::fromBytes(readBytes(head / "123_head/ver=5.png"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 3);

    // A new version replaces the old ones; an unversioned picture leaves others alone.
    const Ref<Texture> t = Texture::create(4, 4);
    // A bystander in the head folder that neither of the two saves may remove.
    writeFile(head / "other.png", "x");
    // Version 6 goes into the same 123_head folder and pushes out ver=5.png; the unversioned
    // picture is written straight into the head folder as 9_face.png.
    images().saveToLocalFile("http://h/123/head.png?ver=6", t, true);
    images().saveToLocalFile("http://h/9/face.png", t, true);
    EXPECT_EQ(filesUnder(head),
              (std::vector<std::string>{"123_head/ver=6.png", "9_face.png", "other.png"}));
    // Addresses that would name a place outside the folder are refused.
    for (const char* bad : {"http://h/1/a.png?../../../evil", "http://h/1/a.png?x/y"})
        EXPECT_THROW(images().saveToLocalFile(bad, t, true), std::invalid_argument) << bad;
    EXPECT_FALSE(fs::exists(data() / "evil.png"));
    // The first address would lead from data/head/1_a up three levels, which ends in the fixture's
    // root folder.
    EXPECT_FALSE(fs::exists(root_ / "evil.png"));
}

TEST_F(NetImagesTest, TrimmingDropsTheLeastRecentlyUsedHalf) {
    // One file serves all 61 entries, since the cache goes by the address given as key and not by
    // the picture.
    const std::string local = localPng("p.png", 2, 2);
    const auto keyOf = [](int i) { return "http://h/" + std::to_string(i) + "/p.png"; };
    int loaded = 0;
    for (int i = 0; i < 61; ++i)
        images().LoadAssetFromLocalAndSave(keyOf(i), local, {},
                                           [&](Ref<Texture>, const std::string&) { ++loaded; });
    waitFor([&] { return loaded == 61; });
    ASSERT_EQ(images().netImages().size(), 61u);
    // The first ten are used again: now the most recent.
    for (int i = 0; i < 10; ++i)
        images().LoadAssetFromNet(keyOf(i), {}, {});
    // 9 is refused and the limit stays at 60, while 10 is accepted further down.
    images().SetMaxNetImage(9);
    EXPECT_EQ(images().maxNetImage(), 60);
    // 61 entries exceed 60, so half of them, 30 after rounding down, go. Reusing 0 to 9 made 10 to
    // 39 the oldest, which leaves 0 to 9 and 40 to 60, 31 in all.
    images().ClearNetHeadDataByNum();
    ASSERT_EQ(images().netImages().size(), 31u);
    for (int i = 0; i < 61; ++i) {
        const bool kept = i < 10 || i >= 40;
        EXPECT_EQ(images().netImages().count(std::to_string(i) + "_p.png"), kept ? 1u : 0u) << i;
    }
    images().ClearNetHeadDataByNum();
    EXPECT_EQ(images().netImages().size(), 31u) << "at or below the limit nothing goes";
    images().SetMaxNetImage(10);
    images().ClearNetHeadDataByNum();
    // One pass removes half and does not go down to the limit: 31 loses 15 and keeps 16, still
    // above 10.
    EXPECT_EQ(images().netImages().size(), 16u);
    // The version is no part of the key, so this address removes entry 0, which was still cached
    // as one of the recently used.
    images().ClearNetHeadDataByUrl(keyOf(0) + "?ver=3");
    EXPECT_EQ(images().netImages().count("0_p.png"), 0u);
    // Taken before the clearing to see the texture go: the reference turns false when the texture
    // is destroyed, which is checked after a frame.
    const Ref<Texture> kept = images().netImages().begin()->second.spriteObj;
    images().ClearNetHeadData();
    EXPECT_TRUE(images().netImages().empty());
    settle();
    EXPECT_FALSE(kept) << "cleared textures are destroyed";
    EXPECT_TRUE(filesUnder(data() / "head").empty()) << "local loads are not copied to disk";
}

TEST_F(NetImagesTest, LocalLoadsAnswerWithoutCaching) {
    std::vector<int> widths;
    images().LoadAssetFromLocal(localPng("q.png", 5, 1), [&](Ref<Texture> t, const std::string&) {
        widths.push_back(t->width());
    });
    // The file does not exist, so this callback must not run at all; a -1 in the list would show
    // that it did.
    images().LoadAssetFromLocal("file://" + (data() / "none.png").string(),
                                [&](Ref<Texture>, const std::string&) { widths.push_back(-1); });
    waitFor([&] { return !widths.empty(); });
    // Five more frames give the missing file time to answer, so that the check does not pass
    // merely because it came too early.
    settle(5);
    EXPECT_EQ(widths, std::vector<int>{5});
    EXPECT_TRUE(images().netImages().empty());
}

TEST_F(NetImagesTest, AnUploadSendsThePictureAndTheFieldsInOrder) {
    std::vector<std::pair<std::string, int>> results;
    const auto record = [&](const std::string& text, int code) { results.push_back({text, code}); };
    // These three are refused inside the call, without a frame: code 2 for no texture, code 3 for
    // a width or height above 512.
    images().UpLoadImageToServer({}, url("/upload"), {}, record);
    images().UpLoadImageToServer(Texture::create(513, 100), url("/upload"), {}, record);
    images().UpLoadImageToServer(Texture::create(100, 513), url("/upload"), {}, record);
    EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"", 2}, {"", 3}, {"", 3}}));
    results.clear();
    // A width of exactly 512 is still allowed. The answer carries the server's text with code 1.
    images().UpLoadImageToServer(Texture::create(512, 64), url("/upload"),
                                 {{"uid", "42"}, {"sign", "abc"}}, record);
    waitFor([&] { return !results.empty(); });
    EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"http://h/77/new.png", 1}}));
    // The handler's thread wrote these parts, so they are read under the same lock.
    std::lock_guard lock(mutex_);
    ASSERT_EQ(parts_.size(), 3u);
    EXPECT_EQ(std::get<0>(parts_[0]), "imageData");
    EXPECT_EQ(std::get<2>(parts_[0]), "image/png");
    const std::string& bytes = std::get<3>(parts_[0]);
    // Decoding the received bytes proves that a whole picture of the right size was sent, not just
    // a part with the right name.
    auto sent =
        Texture::fromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->width(), 512);
    EXPECT_EQ(sent->height(), 64);
    // "uid" was given before "sign", so fields sorted by name would fail here.
    EXPECT_EQ(std::get<0>(parts_[1]), "uid");
    EXPECT_EQ(std::get<3>(parts_[1]), "42");
    EXPECT_EQ(std::get<0>(parts_[2]), "sign");
    EXPECT_EQ(std::get<3>(parts_[2]), "abc");
}

TEST_F(NetImagesTest, AFailedUploadIsLoggedAndAnsweredWithZero) {
    engine::log::ScopedCapture log;
    std::vector<int> codes;
    images().UpLoadImageToServer(Texture::create(8, 8), url("/broken"), {},
                                 [&](const std::string& text, int code) {
                                     // A server error gives empty text with code 0; the status
                                     // itself appears only in the log, which is searched for 500
                                     // below.
                                     EXPECT_EQ(text, "");
                                     codes.push_back(code);
                                 });
    waitFor([&] { return !codes.empty(); });
    EXPECT_EQ(codes, std::vector<int>{0});
    bool logged = false;
    for (const auto& entry : log->entries())
        logged |=
            entry.level == engine::log::Level::Error && entry.text.find("500") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Scripts hear the texture alone for a download and (texture, address) for a
// cache hit; the limit, clean-up and upload go through the same manager.
TEST_F(NetImagesTest, ScriptsReachThePicturesThroughTheManager) {
    engine::lua::State lua;
    bindResourceScripts(lua);
    // fetch() notes the texture's width and the address, which reads "nil" if none was passed.
    // upload() passes no picture, so its callback gets code 2 at once.
    lua.doString(R"(
        heard = {}
        function fetch(resources, url)
            resources:LoadAssetFromNet(url, function(texture, cachedUrl)
                heard[#heard + 1] = texture.width .. ':' .. tostring(cachedUrl)
            end)
        end
        function upload(resources, url)
            resources:UpLoadImageToServer(nil, url, {}, function(text, code)
                heard[#heard + 1] = 'upload:' .. code
            end)
            resources:SetMaxNetImage(12)
            return resources.headFilePath, resources:UpLoadLocalImage()
        end
    )");
    const std::string first = url("/5/face.png?ver=1");
    lua.call("fetch", resources_, first);
    // The first fetch is a download and needs frames; the second asks for another version of the
    // same key and is answered from the cache during the call.
    waitFor([&] { return lua.doString("return #heard").at(0).asInteger() == 1; });
    lua.call("fetch", resources_, url("/5/face.png?ver=2"));
    EXPECT_EQ(lua.doString("return table.concat(heard, ',')").at(0).asString(),
              "3:nil,3:" + url("/5/face.png?ver=2"));
    const auto answers = lua.call("upload", resources_, url("/upload"));
    EXPECT_EQ(answers.at(0).asString(), (data() / "head").string());
    EXPECT_EQ(answers.at(1).asString(), "");
    EXPECT_EQ(images().maxNetImage(), 12);
    // The third entry is already there without another frame, because the missing picture was
    // refused inside the upload call.
    EXPECT_EQ(lua.doString("return heard[3]").at(0).asString(), "upload:2");
}

}  // namespace
}  // namespace city::test
