/*
 * Tests the download handlers that turn a response body into a texture or an asset bundle, against
 * a local HTTP server and a bundle cache in a temporary directory. The fixture builds a small
 * bundle and a picture, registers routes that count their hits, and pumps the client until a
 * request is done. Bundle tests then read a text asset back to see which build arrived, and use
 * the hit count to tell a cache hit from a transfer. The failure cases check that damaged or
 * mismatched content is neither handed out nor left in the cache.
 */
#include "WebFixture.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/ManifestTable.h"
#include "engine/assets/TextFile.h"
#include "engine/scene/Runtime.h"
#include "engine/web/DownloadHandlerAssetBundle.h"
#include "engine/web/DownloadHandlerTexture.h"
#include "support/ZipDamage.h"

#include <unistd.h>

#include <fstream>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <variant>
#include "support/ResidentSize.h"
#include "support/Sanitizer.h"

namespace engine::test {
namespace {

// The same name ends the server path of the car bundle and keys its cache entries.
constexpr const char* kBundleName = "model/car";

// Long enough to be stored deflated.
std::string noteText(const std::string& colour) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += colour + " car " + std::to_string(i) + "\n";
    return text;
}

// The colour changes the content, so two colours act as two builds of one bundle with different
// content hashes.
std::vector<uint8_t> carBundle(const std::string& colour = "red") {
    BundleWriter writer(kBundleName);
    std::string error;
    AssetEntry note{"note", AssetType::TextFile, "", nlohmann::json::object()};
    writer.add(note, bytesOf(noteText(colour)), &error);
    return writer.finish(&error);
}

using ::test::residentBytes;

// One large entry stored as it is (textures are not deflated), so the bundle
// is as large as its content.
std::vector<uint8_t> largeBundle(size_t size) {
    BundleWriter writer("model/large");
    std::string error;
    std::vector<uint8_t> content(size);
    // The first term alone repeats every 256 bytes; the second changes the pattern with each
    // 512-byte block, so a block that went missing or moved shows up when the bytes are compared.
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
    writer.add({"atlas", AssetType::Texture, "", nlohmann::json::object()}, std::move(content),
               &error);
    return writer.finish(&error);
}

// Six RGBA pixels that all differ: the last, i = 5, is 200, 55, 5, 255. Width and height differ
// too, so swapped axes or flipped rows cannot pass unnoticed.
Image picture() {
    Image image;
    image.width = 3;
    image.height = 2;
    image.pixels = PixelBuffer(3 * 2 * 4);
    for (size_t i = 0; i < 6; ++i) {
        const uint8_t pixel[] = {uint8_t(i * 40), uint8_t(255 - i * 40), uint8_t(i), 255};
        std::copy(std::begin(pixel), std::end(pixel), &image.pixels[i * 4]);
    }
    return image;
}

class DownloadHandlersTest : public WebFixture {
protected:
    void SetUp() override {
        bundle = carBundle();
        png = picture().encodePng();
        // This route looks up its body on every request, so a test can swap the bundle while the
        // server runs. Handlers run on the server's threads, hence the lock around the shared
        // bytes.
        server.routes().Get("/StreamingAssets/model/car",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                ++hits[req.path];
                                std::lock_guard lock(servedMutex);
                                res.set_content(textOf(served), "application/octet-stream");
                            });
        // No lock is needed yet, because the server starts further down.
        served = bundle;
        serve("/portal", bytesOf("<html>please sign in</html>"), "text/html");
        serve("/pic.png", png, "image/png");
        serve("/not-a-picture", bytesOf("GIF? no"), "image/png");
        server.start();
        // Clears what an earlier run that ended abruptly may have left under the same process id.
        std::filesystem::remove_all(cacheDir);
        cache = std::make_shared<BundleCache>(cacheDir);
    }
    void TearDown() override {
        WebFixture::TearDown();
        std::filesystem::remove_all(cacheDir);
    }

    void serve(const std::string& path, std::vector<uint8_t> bytes, std::string type) {
        // Unlike the car route, the body is copied into the handler here and stays fixed from then
        // on.
        server.routes().Get(path, [this, bytes = textOf(bytes), type](const httplib::Request& req,
                                                                      httplib::Response& res) {
            ++hits[req.path];
            res.set_content(bytes, type);
        });
    }

    // A bundle is cached under its version or under its manifest hash.
    using Key = std::variant<uint32_t, std::string>;
    std::unique_ptr<DownloadHandlerAssetBundle> handlerFor(const Key& key) {
        // The visit hands the key on with its real type, so a number and a string each reach their
        // own constructor.
        return std::visit(
            [&](const auto& k) {
                return std::make_unique<DownloadHandlerAssetBundle>(cache, kBundleName, k);
            },
            key);
    }

    // Downloads (or opens from the cache) and returns the request once done.
    WebRequestPtr fetchBundle(const std::string& path,
                              std::unique_ptr<DownloadHandlerAssetBundle> handler) {
        auto request = WebRequest::get(server.url(path));
        // The request owns the handler from here on, so results are read back through the request.
        request->setDownloadHandler(std::move(handler));
        client.send(request);
        EXPECT_FALSE(request->done()) << "completes on a later frame, never inside send";
        pumpUntilDone(request);
        return request;
    }
    // The reference points into the request, which must outlive it.
    static DownloadHandlerAssetBundle& bundleHandler(const WebRequestPtr& request) {
        return *request->downloadHandlerAs<DownloadHandlerAssetBundle>();
    }
    static std::string noteOf(const WebRequestPtr& request) {
        auto loaded = bundleHandler(request).assetBundle();
        // A missing bundle gives an empty text, so it fails the caller's comparison with noteText
        // instead of crashing.
        if (!loaded) return {};
        engine::log::ScopedCapture quiet;
        auto note = loaded->loadAsset<TextFile>("note", AssetType::TextFile);
        std::string text = note ? note->text() : std::string();
        // The text was copied out above, so it outlives the unloaded asset.
        loaded->unload(true);
        return text;
    }

    // Members are built in order of declaration, and the asset system takes the runtime in its
    // constructor, so the runtime has to come first.
    Runtime runtime;
    AssetSystem assets{runtime};
    std::vector<uint8_t> bundle;
    std::vector<uint8_t> png;
    std::map<std::string, std::atomic<int>> hits;
    // What /StreamingAssets/model/car answers with.
    std::mutex servedMutex;
    std::vector<uint8_t> served;
    void serveCar(std::vector<uint8_t> bytes) {
        std::lock_guard lock(servedMutex);
        served = std::move(bytes);
    }
    // The process id keeps test processes that run at the same time out of each other's cache.
    std::filesystem::path cacheDir =
        std::filesystem::path(testing::TempDir()) / ("web-bundles-" + std::to_string(::getpid()));
    std::shared_ptr<BundleCache> cache;
};

TEST_F(DownloadHandlersTest, TextureIsDecodedOnCompletion) {
    auto request = WebRequest::get(server.url("/pic.png"));
    request->setDownloadHandler(std::make_unique<DownloadHandlerTexture>());
    client.send(request);
    pumpUntilDone(request);
    ASSERT_EQ(request->result(), WebResult::Success) << request->error();
    auto texture = request->downloadHandlerAs<DownloadHandlerTexture>()->texture();
    ASSERT_TRUE(texture);
    const Image expected = picture();
    ASSERT_EQ(texture->width(), expected.width);
    ASSERT_EQ(texture->height(), expected.height);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // Pixels are stored row by row, four bytes each: x = 1, y = 1 in a picture 3 wide
            // starts at byte (1 * 3 + 1) * 4 = 16.
            const uint8_t* p = &expected.pixels[(y * expected.width + x) * 4];
            EXPECT_EQ(texture->pixel(x, y), (Texture::Pixel{p[0], p[1], p[2], p[3]})) << x << y;
        }
    }
}

TEST_F(DownloadHandlersTest, BodyThatIsNoPictureFailsTheRequest) {
    auto request = WebRequest::get(server.url("/not-a-picture"));
    request->setDownloadHandler(std::make_unique<DownloadHandlerTexture>());
    client.send(request);
    pumpUntilDone(request);
    // The transfer itself succeeds and the content type claims a PNG, so the failure has to come
    // from decoding the bytes.
    EXPECT_EQ(request->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(request->downloadHandlerAs<DownloadHandlerTexture>()->texture());
    EXPECT_FALSE(request->error().empty());
}

TEST_F(DownloadHandlersTest, CachedBundleOpensWithoutTransfer) {
    const std::vector<uint8_t> blue = carBundle("blue");
    struct Case {
        const char* name;
        Key first;
        Key changed;
    };
    // The changed hash is that of the blue bundle, because a download is checked against the hash
    // it was asked for under.
    const Case cases[] = {
        {"by version", Key(12u), Key(13u)},
        {"by manifest hash", Key(ManifestTable::contentHash(bundle)),
         Key(ManifestTable::contentHash(blue))},
    };
    const std::string path = "/StreamingAssets/model/car";
    for (const auto& c : cases) {
        // The cases share one cache and one counter, so both start afresh for each.
        cache->clear();
        hits[path] = 0;
        serveCar(bundle);
        auto downloaded = fetchBundle(path, handlerFor(c.first));
        EXPECT_EQ(downloaded->result(), WebResult::Success) << c.name << downloaded->error();
        EXPECT_FALSE(bundleHandler(downloaded).fromCache()) << c.name;
        EXPECT_EQ(noteOf(downloaded), noteText("red")) << c.name;

        // The same key again: the bundle opens from the cache and the count stays at 1.
        auto cached = fetchBundle(path, handlerFor(c.first));
        EXPECT_EQ(cached->result(), WebResult::Success) << c.name << cached->error();
        EXPECT_TRUE(bundleHandler(cached).fromCache()) << c.name;
        EXPECT_EQ(noteOf(cached), noteText("red")) << c.name;
        EXPECT_EQ(hits[path], 1) << c.name;

        // The cache still holds red under the first key. Asking with the changed key must miss
        // that entry and fetch blue, which raises the count to 2.
        serveCar(blue);
        auto updated = fetchBundle(path, handlerFor(c.changed));
        EXPECT_FALSE(bundleHandler(updated).fromCache()) << c.name;
        EXPECT_EQ(noteOf(updated), noteText("blue")) << c.name;
        EXPECT_EQ(hits[path], 2) << c.name;
    }
}

TEST_F(DownloadHandlersTest, UncachedBundleDownloadsEveryTime) {
    const std::string path = "/StreamingAssets/model/car";
    for (int i = 0; i < 2; ++i) {
        // A handler built without a cache or key has nowhere to store the bundle, so each round
        // costs a transfer.
        auto request = fetchBundle(path, std::make_unique<DownloadHandlerAssetBundle>());
        EXPECT_EQ(noteOf(request), noteText("red"));
    }
    EXPECT_EQ(hits[path], 2);
    // The directory need not exist before something is stored, so a missing one counts as empty.
    EXPECT_TRUE(!std::filesystem::exists(cacheDir) || std::filesystem::is_empty(cacheDir));
}

TEST_F(DownloadHandlersTest, AnswerThatIsNoBundleIsNotCached) {
    // The server answers with a normal page, as a sign-in portal would, so the transfer alone
    // gives no sign of trouble.
    auto request = fetchBundle(
        "/portal", std::make_unique<DownloadHandlerAssetBundle>(cache, kBundleName, uint32_t{3}));
    EXPECT_EQ(request->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(bundleHandler(request).assetBundle());
    EXPECT_FALSE(cache->contains(kBundleName, BundleCache::versionKey(3)));
}

TEST_F(DownloadHandlersTest, DamagedCacheFileIsDroppedAndDownloadedAgainOnce) {
    const std::string path = "/StreamingAssets/model/car";
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        Key key;
    };
    // The first file is no zip at all, while the others are bundles with damage inside one entry.
    // In the hash case the damaged bytes are filed under the good bundle's hash, so finding a file
    // under the right key proves nothing about its content.
    const Case cases[] = {
        {"truncated, by version", bytesOf("truncated zip"), Key(3u)},
        {"CRC error, by version", ::test::flipInsideZipEntry(bundle, "data/note"), Key(3u)},
        {"CRC error, by manifest hash", ::test::flipInsideZipEntry(bundle, "data/note"),
         Key(ManifestTable::contentHash(bundle))},
    };
    for (const auto& c : cases) {
        cache->clear();
        hits[path] = 0;
        // The cache files entries under strings, so a version number is converted first while a
        // manifest hash is used as it stands.
        const std::string cacheKey = std::holds_alternative<uint32_t>(c.key)
                                         ? BundleCache::versionKey(std::get<uint32_t>(c.key))
                                         : std::get<std::string>(c.key);
        // Plants the damage before the request. If this failed, the handler would simply download
        // and the test would pass without trying the recovery.
        ASSERT_TRUE(cache->store(kBundleName, cacheKey, c.stored)) << c.name;
        log::ScopedCapture log;
        auto request = fetchBundle(path, handlerFor(c.key));
        EXPECT_EQ(request->result(), WebResult::Success) << c.name << request->error();
        EXPECT_FALSE(bundleHandler(request).fromCache()) << c.name;
        EXPECT_EQ(noteOf(request), noteText("red")) << c.name;
        EXPECT_EQ(hits[path], 1) << c.name;
        // The fresh download must replace the damaged file under the same key, or the next request
        // would run into the damage again.
        EXPECT_EQ(cache->load(kBundleName, cacheKey), bundle) << c.name << ": the good copy";
        EXPECT_EQ(
            linesStartingWith(*log, "BundleCache: dropping the damaged cached bundle model/car"),
            1u)
            << c.name;
    }
}

TEST_F(DownloadHandlersTest, DownloadThatFailsItsChecksIsNeitherUsedNorCached) {
    const std::string path = "/StreamingAssets/model/car";
    struct Case {
        const char* name;
        std::vector<uint8_t> served;
        Key key;
    };
    // The second bundle is intact but is not the build that was asked for, so comparing its hash
    // with the key is what exposes it.
    const Case cases[] = {
        {"CRC error, by version", ::test::flipInsideZipEntry(bundle, "data/note"), Key(4u)},
        {"another build than the manifest's", carBundle("blue"),
         Key(ManifestTable::contentHash(bundle))},
    };
    for (const auto& c : cases) {
        cache->clear();
        hits[path] = 0;
        serveCar(c.served);
        auto request = fetchBundle(path, handlerFor(c.key));
        EXPECT_EQ(request->result(), WebResult::DataProcessingError) << c.name;
        // Both kinds of failure are reported in the same words.
        EXPECT_NE(request->error().find("is damaged"), std::string::npos) << request->error();
        EXPECT_FALSE(bundleHandler(request).assetBundle()) << c.name;
        EXPECT_TRUE(!std::filesystem::exists(cacheDir) || std::filesystem::is_empty(cacheDir))
            << c.name;
        EXPECT_EQ(hits[path], 1) << c.name << ": fetched once, not again and again";
    }
}

TEST_F(DownloadHandlersTest, ADownloadedBundleIsHeldInMemoryOnce) {
    const std::vector<uint8_t> large = largeBundle(24 << 20);
    // The route makes its own copy of the 24 MiB before memory is first measured, so that copy
    // does not count towards the growth.
    serve("/StreamingAssets/model/large", large, "application/octet-stream");
    const size_t before = residentBytes();
    size_t peak = before;
    auto request = WebRequest::get(server.url("/StreamingAssets/model/large"));
    request->setKind(WebKind::Bundle);
    request->setDownloadHandler(
        std::make_unique<DownloadHandlerAssetBundle>(cache, "model/large", uint32_t{1}));
    client.send(request);
    // Memory is sampled each time the condition is checked, because a passing second copy could be
    // gone again by the time the request is done.
    ASSERT_TRUE(pumpUntil([&] {
        peak = std::max(peak, residentBytes());
        return request->done();
    }));
    ASSERT_EQ(request->result(), WebResult::Success) << request->error();
    // This loads another full copy, but the peak was taken earlier and is not affected.
    EXPECT_EQ(cache->load("model/large", BundleCache::versionKey(1)), large);
    // The body, the bytes in flight and the server's send buffers; no copies.
    if (::test::kResidentSizeMeasuresTheCode) {
        // The limit is 36 MiB for a 24 MiB bundle: room for the body and some buffers, while a
        // second full copy would need 48 MiB.
        EXPECT_LT(peak - before, large.size() * 3 / 2) << "grew by " << (peak - before);
    }
    bundleHandler(request).assetBundle()->unload(true);
}

TEST_F(DownloadHandlersTest, BundleWithoutAKeyIsNotCached) {
    const std::string path = "/StreamingAssets/model/car";
    log::ScopedCapture log;
    auto request = fetchBundle(
        path, std::make_unique<DownloadHandlerAssetBundle>(cache, kBundleName, std::string()));
    EXPECT_EQ(request->result(), WebResult::Success) << request->error();
    EXPECT_EQ(noteOf(request), noteText("red"));
    EXPECT_TRUE(!std::filesystem::exists(cacheDir) || std::filesystem::is_empty(cacheDir));
    // The message reads the first entry, which exists when the check fails; on success the
    // streamed part is not evaluated.
    EXPECT_TRUE(log->entries().empty()) << log->entries().front().text;
}

}  // namespace
}  // namespace engine::test
