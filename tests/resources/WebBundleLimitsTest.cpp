/*
 * Loads bundles through the resource manager from a loopback HTTP server that stalls, overruns,
 * redirects or serves other bytes, and checks the answer, the log and the bundle cache. The
 * fixture builds bundles of the same name with different content, tightens the shared web limits
 * and starts the server on a thread of its own; load then steps game time while the transfer runs
 * in real time. The handlers run outside the test thread, so the served bytes sit behind a mutex
 * and the hit counter is atomic. The destructor puts the limits back, because WebSettings is one
 * instance for all tests.
 */
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "BundleFixture.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/ManifestTable.h"
#include "engine/web/WebSettings.h"
#include "engine/web/WebSystem.h"
#include "resources/BundleUri.h"
#include "support/Files.h"
#include "support/LoopbackServing.h"
#include "support/RawHttpServer.h"
#include "support/ResidentSize.h"
#include "support/Sanitizer.h"
#include "support/ZipDamage.h"

namespace city::test {
namespace {

using namespace std::chrono_literals;
using engine::Ref;
using ::test::RawConnection;
using ::test::RawHttpServer;

// 262144 bytes. The log texts expected below spell this number out, so the two have to change
// together.
constexpr std::uint64_t kCap = 256 * 1024;

using ::test::readBytes;
using ::test::residentBytes;

// Web bundle loads of the resource manager against a content server that
// misbehaves in every way it can, with small limits for bundle requests.
class WebBundleLimitsTest : public BundleFixture {
protected:
    WebBundleLimitsTest() {
        writeTemplate("car.json", "Car");
        writeTemplate("bus.json", "Bus");
        build(R"({"model/car": [{"file": "car.json", "name": "Car", "type": "template"}]})",
              root_ / "first");
        build(R"({"model/car": [{"file": "bus.json", "name": "Car", "type": "template"}]})",
              root_ / "other");
        car_ = readBytes(root_ / "first" / "model" / "car");
        otherBuild_ = readBytes(root_ / "other" / "model" / "car");
        // The same input as the first build, now in the fixture's default place. The manifest hash
        // test needs it to give the same content hash as car_.
        build(R"({"model/car": [{"file": "car.json", "name": "Car", "type": "template"}]})");
        initialize();

        engine::WebLimits limits;
        // The one-second window ends a silent transfer well before the overall five seconds, which
        // is why the silent case can expect the low-speed text in the log.
        limits.connect = 300ms;
        limits.lowSpeedBytes = 1000;
        limits.lowSpeedWindow = 1s;
        limits.overall = 5s;
        limits.maxBodyBytes = kCap;
        engine::WebSettings::instance().setLimits(engine::WebKind::Bundle, limits);

        served_ = car_;
        // Three routes share this handler, so the same bytes can arrive under a name the manifest
        // lists, under one it does not list, and from outside the content root.
        auto serveCar = [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            std::lock_guard lock(servedMutex_);
            res.set_content(std::string(served_.begin(), served_.end()),
                            "application/octet-stream");
        };
        // The routes are in lower case although address() writes "StreamingAssets": the tests
        // count on the request path arriving in lower case.
        server_.Get("/streamingassets/model/car", serveCar);
        server_.Get("/streamingassets/extra/car", serveCar);
        server_.Get("/elsewhere/car", serveCar);
        server_.Get("/streamingassets/model/endless",
                    [this](const httplib::Request&, httplib::Response& res) {
                        ++hits_;
                        // A chunked answer announces no length, so the cap can only be noticed
                        // while the body arrives. The provider never reports an end; it stops when
                        // a write fails because the client has gone.
                        res.set_chunked_content_provider(
                            "application/octet-stream", [](size_t, httplib::DataSink& sink) {
                                static const std::string piece(64 * 1024, 'x');
                                return sink.write(piece.data(), piece.size());
                            });
                    });
        server_.Get("/streamingassets/model/moved",
                    [this](const httplib::Request&, httplib::Response& res) {
                        ++hits_;
                        res.status = 302;
                    });
        server_.Get("/streamingassets/model/stale",
                    [this](const httplib::Request&, httplib::Response& res) {
                        ++hits_;
                        res.status = 304;
                    });
        // One answer per connection, so no worker is left holding an idle kept-alive connection
        // when the server stops.
        server_.set_keep_alive_max_count(1);
        // Started only after the routes are in place, as httplib does not lock its handler tables
        // against requests that are already running.
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    ~WebBundleLimitsTest() override {
        engine::WebSettings::instance().restoreDefaults();
        // Stopping makes the listening call on thread_ return. Joining first would wait forever,
        // and destroying a thread that is still joinable ends the process.
        server_.stop();
        thread_.join();
    }

    std::string address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/StreamingAssets/" + path;
    }
    void serve(std::vector<uint8_t> bytes) {
        std::lock_guard lock(servedMutex_);
        served_ = std::move(bytes);
    }
    // Real time passes for the transfer; game time in half seconds for the polls.
    bool waitFor(const std::function<bool()>& done) {
        // At most 1000 rounds of 10 ms, so about ten seconds of real time. That is twice the
        // overall limit of five, and a load ended by any of the limits still answers within it.
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(10ms);
            settle(1, 0.5);
        }
        return done();
    }
    // Loads the one template of a web bundle and waits for the answer.
    std::string load(const std::string& url) {
        // calls_ keeps the answers of earlier loads in the same test, so only growth past this
        // count tells that the new load has answered.
        const size_t before = calls_.size();
        resources_->LoadPrefab(url, "Car", record("load"));
        EXPECT_TRUE(waitFor([&] { return calls_.size() > before; })) << url;
        settle(4, 0.5);  // a second answer would come now
        EXPECT_EQ(calls_.size(), before + 1) << url << ": answered once";
        return calls_.empty() ? "" : calls_.back();
    }
    // Counts log entries, not occurrences: an entry that holds the part twice counts once.
    static size_t linesWith(const engine::log::CaptureSink& log, const std::string& part) {
        size_t count = 0;
        for (const std::string& text : log.texts())
            count += text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    // Any key of the bundle, or an empty folder left for it.
    bool cacheHolds(const std::string& bundle) {
        std::error_code ignored;
        return fs::exists(resources_->bundleCache().pathOf(bundle, "key").parent_path(), ignored);
    }

    // Refers to runtime_ of the base class, which is built before this member and destroyed after
    // it.
    engine::WebSystem web_{runtime_};
    std::vector<uint8_t> car_;
    std::vector<uint8_t> otherBuild_;
    // Guards served_, which a server thread reads while the test thread may replace it through
    // serve.
    std::mutex servedMutex_;
    std::vector<uint8_t> served_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> hits_{0};
};

TEST_F(WebBundleLimitsTest, HostileAnswersFailTheLoadOnceAndCacheNothing) {
    // Takes the request and never answers, so only a time limit can end the load.
    RawHttpServer silent([](RawConnection& c) {
        c.readRequest();
        c.holdOpen();
    });
    // Announces 10 GiB (10 * 1024^3 = 10737418240) but sends one byte every 50 ms. The received
    // bytes never come near the cap, so the load can only be stopped for its size by reading the
    // announced length.
    RawHttpServer hugeAnnounced([](RawConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n");
        while (c.send("x") && c.pause(50ms)) {
        }
    });
    const std::string silentPath =
        "http://127.0.0.1:" + std::to_string(silent.port()) + "/StreamingAssets/model/silent?ver=2";
    const std::string hugePath = "http://127.0.0.1:" + std::to_string(hugeAnnounced.port()) +
                                 "/StreamingAssets/model/huge?ver=2";
    struct Case {
        std::string url;
        std::string bundle;
        std::string logged;
    };
    const Case cases[] = {
        {silentPath, "model/silent", "bundle request stopped by the low-speed limit"},
        {hugePath, "model/huge",
         "bundle request stopped by the size cap (262144 bytes): the server announced "
         "10737418240 bytes"},
        {address("model/endless?ver=2"), "model/endless",
         "bundle request stopped by the size cap (262144 bytes): the body is longer"},
        {address("model/moved?ver=2"), "model/moved", "302 Found (not followed)"},
        {address("model/stale?ver=2"), "model/stale", "304 Not Modified"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the counts of 1 below belong to this load alone.
        engine::log::ScopedCapture log;
        EXPECT_EQ(load(c.url), "load:failed") << c.url;
        EXPECT_EQ(linesWith(*log, c.logged), 1u) << c.url;
        EXPECT_EQ(log->count("OnLoadAsset--->>>" + c.bundle), 1u) << c.url;
        EXPECT_FALSE(isLoaded(c.bundle)) << c.url;
        EXPECT_FALSE(cacheHolds(c.bundle)) << c.url;
    }
    // Nothing is left waiting behind them.
    EXPECT_EQ(load(address("model/car?ver=2")), "load:car");
}

TEST_F(WebBundleLimitsTest, UnusableAddressesAreRefusedBeforeAnyRequest) {
    ASSERT_EQ(load(address("model/car?ver=7")), "load:car");
    ASSERT_TRUE(cacheHolds("model/car"));
    // Unloads the bundle from memory while its cache entry stays, so the last check can show that
    // refused addresses leave the cache alone.
    resources_->UnloadAssetBundle(address("model/car?ver=7"), false);
    // Forgets the first download, so a single request made for a refused address would show.
    hits_ = 0;
    // 4294967299 is 2^32 + 3. Cut to 32 bits it would pass for version 3, so it has to be refused
    // instead of wrapped.
    const std::string refused[] = {
        address("?ver=3"),
        address("model/?ver=3"),
        address("model//car?ver=3"),
        address("model/../car?ver=3"),
        address("model/car?ver=4294967299"),
        address("model/car?ver=-1"),
        address("model/car?ver="),
        address("model/car?ver=12abc"),
    };
    for (const std::string& url : refused) {
        engine::log::ScopedCapture log;
        // The refusal is an exception at the call itself, not a failed callback later. The frames
        // after it give a stray callback time to show up.
        EXPECT_THROW(resources_->LoadPrefab(url, "Car", record("refused")), std::invalid_argument)
            << url;
        EXPECT_EQ(log->entries().size(), 1u) << url;
        settle(4, 0.5);
    }
    // The one entry is the answer to the first, good load.
    EXPECT_EQ(calls_.size(), 1u) << "no callback for a refused address";
    EXPECT_EQ(hits_, 0);
    EXPECT_TRUE(resources_->loadRequests().empty());
    EXPECT_TRUE(resources_->bundleCache().contains("model/car", "v7"))
        << "the other bundles of the cache stay";
}

TEST(BundleVersionTest, VersionsAreTakenWholeOrRefused) {
    struct Case {
        std::string query;
        // Empty when the query has to be refused.
        std::optional<uint32_t> version;
    };
    // 4294967295 is 2^32 - 1, the largest version that fits; the number after it is the first one
    // refused. The number with twenty digits does not even fit in 64 bits.
    const Case cases[] = {
        {"0", 0u},          {"12", 12u},        {"4294967295", 4294967295u},
        {"4294967296", {}}, {"4294967299", {}}, {"-1", {}},
        {"", {}},           {"12abc", {}},      {"99999999999999999999", {}},
    };
    for (const Case& c : cases) {
        // Goes in as the whole address and comes out as the bare bundle name, so it is set anew
        // for each case.
        std::string bundle = "http://h/StreamingAssets/model/car?ver=" + c.query;
        std::string url = bundle;
        // No case expects 77, so a parse that leaves the version untouched fails the comparison.
        uint32_t version = 77;
        if (c.version) {
            ResourceManager::ParseBundleName(true, bundle, version, url);
            EXPECT_EQ(version, *c.version) << c.query;
            EXPECT_EQ(bundle, "model/car") << c.query;
        } else {
            EXPECT_THROW(ResourceManager::ParseBundleName(true, bundle, version, url),
                         std::invalid_argument)
                << c.query;
        }
    }
}

TEST_F(WebBundleLimitsTest, ADamagedCachedBundleIsFetchedAgainOnce) {
    const auto damaged = ::test::flipInsideZipEntry(car_, "data/");
    // The key for a versioned address is "v" and the number, so the request for ver=5 below finds
    // this damaged copy first.
    ASSERT_TRUE(resources_->bundleCache().store("model/car", "v5", damaged));
    engine::log::ScopedCapture log;
    EXPECT_EQ(load(address("model/car?ver=5")), "load:car");
    // One request in all: the damaged copy is replaced by a single download, and the load still
    // succeeds.
    EXPECT_EQ(hits_, 1);
    EXPECT_EQ(resources_->bundleCache().load("model/car", "v5"), car_) << "the good copy";
    EXPECT_EQ(linesWith(*log, "dropping the damaged cached bundle model/car"), 1u);
}

// The addresses here carry no version, so the manifest hash is both the check on the download and
// the key in the cache. The other build is a bundle of the same name that was built properly, so
// the hash is what tells it apart.
TEST_F(WebBundleLimitsTest, ADownloadIsCheckedAgainstTheManifestHash) {
    const std::string hash = resources_->assetBundleManifest()->getHash("model/car");
    // Secures the setup: the rest proves nothing unless the manifest describes exactly the bytes
    // of car_.
    ASSERT_EQ(hash, engine::ManifestTable::contentHash(car_));
    serve(otherBuild_);
    engine::log::ScopedCapture log;
    EXPECT_EQ(load(address("model/car")), "load:failed");
    EXPECT_EQ(linesWith(*log, "is not the manifest's " + hash), 1u);
    EXPECT_FALSE(cacheHolds("model/car"));

    // The same address again, now with the right bytes: the failed load must not stand in the way
    // of a good one.
    serve(car_);
    EXPECT_EQ(load(address("model/car")), "load:car");
    EXPECT_TRUE(resources_->bundleCache().contains("model/car", hash));
}

TEST_F(WebBundleLimitsTest, ABundleTheManifestDoesNotListIsServedButNotCached) {
    engine::log::ScopedCapture log;
    // This address has no version and the manifest has no hash for it, so there is nothing to name
    // a cache entry by.
    EXPECT_EQ(load(address("extra/car")), "load:car");
    for (const auto& entry : log->entries())
        EXPECT_NE(entry.level, engine::log::Level::Error) << entry.text;
    std::error_code ignored;
    // is_empty with an error code gives false when the folder is missing, so the second condition
    // covers a cache folder that was never made.
    EXPECT_TRUE(fs::is_empty(resources_->bundleCache().directory(), ignored) ||
                !fs::exists(resources_->bundleCache().directory()))
        << "no entry and no empty folder";
}

TEST_F(WebBundleLimitsTest, AnAddressOutsideTheContentRootIsKeyedByItself) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/elsewhere/car?ver=3";
    EXPECT_EQ(load(url), "load:car");
    // No short name can be cut from an address outside StreamingAssets, so the bundle is known by
    // its whole address, in lower case and without the query.
    EXPECT_TRUE(isLoaded(BundleUri::toLower(url.substr(0, url.find('?')))));
}

TEST_F(WebBundleLimitsTest, AnEndlessBodyEndsAtTheCapInBoundedMemory) {
    // 32 MiB, or 33554432 bytes as in the log text expected below. This is large enough for the
    // memory held by the body to stand out from the rest of the process.
    constexpr std::uint64_t kLargeCap = 32 << 20;
    engine::WebLimits limits = engine::WebSettings::instance().limits(engine::WebKind::Bundle);
    limits.maxBodyBytes = kLargeCap;
    engine::WebSettings::instance().setLimits(engine::WebKind::Bundle, limits);
    const size_t before = residentBytes();
    size_t peak = before;
    engine::log::ScopedCapture log;
    // Calls LoadPrefab itself instead of going through load, because the wait has to sample memory
    // on the way.
    resources_->LoadPrefab(address("model/endless?ver=1"), "Car", record("endless"));
    ASSERT_TRUE(waitFor([&] {
        // Taken once per poll, so this is the highest sample and a short spike between two polls
        // can go unseen.
        peak = std::max(peak, residentBytes());
        return !calls_.empty();
    }));
    EXPECT_EQ(calls_, std::vector<std::string>{"endless:failed"});
    EXPECT_EQ(linesWith(*log, "size cap (33554432 bytes)"), 1u);
    // The load may add up to 64 MiB, twice the cap, which leaves room for a buffer that is copied
    // as it grows. The figure is compared only where resident size reflects the code itself.
    if (::test::kResidentSizeMeasuresTheCode) {
        EXPECT_LT(peak - before, 2 * kLargeCap);
    }
}

}  // namespace
}  // namespace city::test
