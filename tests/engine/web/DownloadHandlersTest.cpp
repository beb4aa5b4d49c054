#include "WebFixture.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/TextFile.h"
#include "engine/scene/Runtime.h"
#include "engine/web/DownloadHandlerAssetBundle.h"
#include "engine/web/DownloadHandlerTexture.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <variant>

namespace engine::test {
namespace {

constexpr const char* kBundleName = "model/car";

std::vector<uint8_t> carBundle() {
    BundleWriter writer(kBundleName);
    std::string error;
    AssetEntry note{"note", AssetType::TextFile, "", nlohmann::json::object()};
    writer.add(note, bytesOf("red car"), &error);
    return writer.finish(&error);
}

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
        serve("/StreamingAssets/model/car", bundle, "application/octet-stream");
        serve("/portal", bytesOf("<html>please sign in</html>"), "text/html");
        serve("/pic.png", png, "image/png");
        serve("/not-a-picture", bytesOf("GIF? no"), "image/png");
        server.start();
        std::filesystem::remove_all(cacheDir);
        cache = std::make_shared<BundleCache>(cacheDir);
    }
    void TearDown() override {
        WebFixture::TearDown();
        std::filesystem::remove_all(cacheDir);
    }

    void serve(const std::string& path, std::vector<uint8_t> bytes, std::string type) {
        server.routes().Get(path, [this, bytes = textOf(bytes), type](const httplib::Request& req,
                                                                      httplib::Response& res) {
            ++hits[req.path];
            res.set_content(bytes, type);
        });
    }

    // Downloads (or opens from the cache) and returns the request once done.
    WebRequestPtr fetchBundle(const std::string& path,
                              std::unique_ptr<DownloadHandlerAssetBundle> handler) {
        auto request = WebRequest::get(server.url(path));
        request->setDownloadHandler(std::move(handler));
        client.send(request);
        EXPECT_FALSE(request->done()) << "completes on a later frame, never inside send";
        pumpUntilDone(request);
        return request;
    }
    static DownloadHandlerAssetBundle& bundleHandler(const WebRequestPtr& request) {
        return *request->downloadHandlerAs<DownloadHandlerAssetBundle>();
    }
    static std::string noteOf(const WebRequestPtr& request) {
        auto loaded = bundleHandler(request).assetBundle();
        if (!loaded) return {};
        auto note = loaded->loadAsset<TextFile>("note", AssetType::TextFile);
        std::string text = note ? note->text() : std::string();
        loaded->unload(true);
        return text;
    }

    Runtime runtime;
    AssetSystem assets{runtime};
    std::vector<uint8_t> bundle;
    std::vector<uint8_t> png;
    std::map<std::string, std::atomic<int>> hits;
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
    EXPECT_EQ(request->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(request->downloadHandlerAs<DownloadHandlerTexture>()->texture());
    EXPECT_FALSE(request->error().empty());
}

TEST_F(DownloadHandlersTest, CachedBundleOpensWithoutTransfer) {
    using Key = std::variant<uint32_t, std::string>;
    struct Case {
        const char* name;
        Key first;
        Key changed;
    };
    const Case cases[] = {
        {"by version", Key(12u), Key(13u)},
        {"by manifest hash", Key("9f2c"), Key("77aa")},
    };
    const std::string path = "/StreamingAssets/model/car";
    for (const auto& c : cases) {
        cache->clear();
        hits[path] = 0;
        auto handlerFor = [&](const Key& key) {
            return std::visit(
                [&](const auto& k) {
                    return std::make_unique<DownloadHandlerAssetBundle>(cache, kBundleName, k);
                },
                key);
        };
        auto downloaded = fetchBundle(path, handlerFor(c.first));
        EXPECT_EQ(downloaded->result(), WebResult::Success) << c.name << downloaded->error();
        EXPECT_FALSE(bundleHandler(downloaded).fromCache()) << c.name;
        EXPECT_EQ(noteOf(downloaded), "red car") << c.name;

        auto cached = fetchBundle(path, handlerFor(c.first));
        EXPECT_EQ(cached->result(), WebResult::Success) << c.name << cached->error();
        EXPECT_TRUE(bundleHandler(cached).fromCache()) << c.name;
        EXPECT_EQ(noteOf(cached), "red car") << c.name;
        EXPECT_EQ(hits[path], 1) << c.name;

        auto updated = fetchBundle(path, handlerFor(c.changed));
        EXPECT_FALSE(bundleHandler(updated).fromCache()) << c.name;
        EXPECT_EQ(noteOf(updated), "red car") << c.name;
        EXPECT_EQ(hits[path], 2) << c.name;
    }
}

TEST_F(DownloadHandlersTest, UncachedBundleDownloadsEveryTime) {
    const std::string path = "/StreamingAssets/model/car";
    for (int i = 0; i < 2; ++i) {
        auto request = fetchBundle(path, std::make_unique<DownloadHandlerAssetBundle>());
        EXPECT_EQ(noteOf(request), "red car");
    }
    EXPECT_EQ(hits[path], 2);
    EXPECT_TRUE(!std::filesystem::exists(cacheDir) || std::filesystem::is_empty(cacheDir));
}

TEST_F(DownloadHandlersTest, AnswerThatIsNoBundleIsNotCached) {
    auto request = fetchBundle(
        "/portal", std::make_unique<DownloadHandlerAssetBundle>(cache, kBundleName, uint32_t{3}));
    EXPECT_EQ(request->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(bundleHandler(request).assetBundle());
    EXPECT_FALSE(cache->contains(kBundleName, BundleCache::versionKey(3)));
}

TEST_F(DownloadHandlersTest, DamagedCacheFileIsDroppedAndDownloadedAgain) {
    const std::string path = "/StreamingAssets/model/car";
    hits[path] = 0;
    cache->store(kBundleName, "beef", bytesOf("truncated zip"));
    auto damaged = fetchBundle(path, std::make_unique<DownloadHandlerAssetBundle>(
                                         cache, kBundleName, std::string("beef")));
    EXPECT_EQ(damaged->result(), WebResult::DataProcessingError);
    EXPECT_TRUE(bundleHandler(damaged).fromCache());
    EXPECT_FALSE(cache->contains(kBundleName, "beef"));

    auto again = fetchBundle(path, std::make_unique<DownloadHandlerAssetBundle>(
                                       cache, kBundleName, std::string("beef")));
    EXPECT_EQ(noteOf(again), "red car");
    EXPECT_EQ(hits[path], 1);
}

}  // namespace
}  // namespace engine::test
