/*
 * Drives picture loaders through their url and checks which source answers: the web, a bundle
 * texture, a bundle sprite or a local file. The fixture builds the bundles, loads the manifest and
 * starts a loopback server on its own thread; a test then sets a url and runs frames until the
 * picture or a callback arrives. LoaderImageSources is a shared instance whose caches and
 * reference counts outlive a loader, so tests read them directly and the destructor empties them.
 * Pictures differ in width, which is how a test tells which one is shown.
 */
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BundleFixture.h"
#include "ZipFixture.h"
#include "engine/assets/Texture.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Stage.h"
#include "engine/web/WebSystem.h"
#include "resources/LoaderImageSources.h"
#include "support/LoopbackServing.h"

namespace city::test {
namespace {

using engine::Ref;
using engine::Texture;
using engine::gui::Loader;

// The pixels don't matter to the tests, only the size does. The string is built from a byte range
// because PNG data contains zero bytes.
std::string png(int width, int height) {
    const std::vector<uint8_t> bytes = Texture(width, height).encodeToPng();
    return std::string(bytes.begin(), bytes.end());
}

// Bundles of textures and sprites, pictures of width <id> under /<id>/x.png
// on a loopback server, and an upload endpoint that answers with a new address.
class LoaderSourcesTest : public BundleFixture {
protected:
    LoaderSourcesTest() {
        writeSource("red.png", png(2, 2));
        writeSource("blue.png", png(4, 4));
        writeSource("atlas.png", png(8, 8));
        writeSource("avatar.png", png(6, 6));
        // 600 is over the upload limit of 512 in one direction only, which is enough to be
        // refused.
        writeSource("huge.png", png(600, 10));
        build(R"({
            "tex/icons": [{"file": "red.png", "name": "Red", "type": "texture"},
                          {"file": "blue.png", "name": "Blue", "type": "texture"}],
            "tex/single": [{"file": "blue.png", "name": "Only", "type": "texture"}],
            "ui/spritetexure": [{"file": "atlas.png", "name": "atlas", "type": "texture"},
                {"name": "star", "type": "sprite", "texture": "atlas", "rect": [0, 0, 4, 4]}]})");
        // Has to follow build(), since the manifest is read from the package folder that build()
        // fills.
        initialize();
        // The number in the path becomes the width, so /5/x.png answers with a 5 x 1 picture.
        server_.Get(R"(/(\d+)/x\.png)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        ++hits_;
                        res.set_content(png(std::stoi(req.matches[1]), 1), "image/png");
                    });
        server_.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            // Runs on the server's thread; tests read the field only after the upload has been
            // answered.
            fields_ = req.has_file("uid") ? req.get_file_value("uid").content : "";
            res.set_content("http://h/77/new.png", "text/plain");
        });
        // One request per connection, so no connection stays open waiting for a second one when
        // the server is stopped.
        server_.set_keep_alive_max_count(1);
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    // Loaders are disposed first, so that they let go of their pictures before the caches are
    // cleared. The resource manager belongs to the base fixture and is still alive for
    // uninstall(). The server must stop before the join, which would otherwise wait forever.
    ~LoaderSourcesTest() override {
        for (Loader* loader : loaders_)
            loader->dispose();
        ext().ClearCache(true);
        ext().ClearSpriteCache(true);
        ext().uninstall(*resources_);
        server_.stop();
        thread_.join();
    }

    static LoaderImageSources& ext() { return LoaderImageSources::instance(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Keeps a pointer to each loader it creates so that the destructor can dispose them all.
    Loader& loader() {
        loaders_.push_back(&engine::gui::Stage::create<Loader>());
        return *loaders_.back();
    }
    // Sleeps to give the server thread time, then runs a frame so that finished work is delivered.
    // It gives up silently after 300 rounds, at least 1.5 seconds, so callers must check the
    // result themselves.
    template <class F>
    void waitFor(F done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            settle();
        }
    }
    // Gives -1 while no texture is shown, so a width above 0 means that a picture has arrived.
    static int shownWidth(const Loader& l) {
        return l.shown() && l.shown()->texture() ? l.shown()->texture()->width() : -1;
    }

    engine::WebSystem web_{runtime_};
    engine::gui::Stage stage_{runtime_};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because the server's thread increments it while the test reads it.
    std::atomic<int> hits_{0};
    std::string fields_;
    std::vector<Loader*> loaders_;
};

TEST_F(LoaderSourcesTest, AWebPictureShowsOnlyForTheLoadersCurrentUrl) {
    Loader& l = loader();
    std::vector<std::string> told;
    ext().extensionOf(l).externalLoaded = [&](bool ok, const std::string& u) {
        told.push_back((ok ? "ok:" : "failed:") + u);
    };
    l.setUrl(url("/3/x.png"));
    EXPECT_EQ(ext().extensionOf(l).loadFromType, LoaderImageSources::Network);
    // Set before a single frame has run, so the request for /3/x.png is still open and its answer
    // arrives for a url the loader no longer has.
    l.setUrl(url("/5/x.png"));
    waitFor([&] { return hits_ == 2 && shownWidth(l) > 0; });
    // The hit counter rises when a request comes in, not when its answer is delivered; the extra
    // frames let a late answer for the old url show up if it wrongly could.
    settle(3);
    EXPECT_EQ(shownWidth(l), 5);
    EXPECT_EQ(told, std::vector<std::string>{"ok:" + url("/5/x.png")});
    EXPECT_EQ(resources_->netImages().netImages().size(), 2u) << "both answers are cached";
}

TEST_F(LoaderSourcesTest, BundleTexturesAreSharedAndCountedPerLoader) {
    Loader& first = loader();
    // The part before the @ names the bundle and the last part after it the texture, here "Red" in
    // tex/icons.
    first.setUrl("tex/icons@art/Red");
    waitFor([&] { return shownWidth(first) > 0; });
    EXPECT_EQ(shownWidth(first), 2);
    EXPECT_EQ(ext().extensionOf(first).loadFromType, LoaderImageSources::BundleTexture);
    ASSERT_EQ(ext().sTextureCache().count("tex/icons@art/Red"), 1u);
    Loader& second = loader();
    second.setUrl("tex/icons@art/Red");
    EXPECT_EQ(shownWidth(second), 2) << "a cached texture shows at once";
    // This reference does not keep the texture alive: it turns false once the texture is
    // destroyed, which is checked below.
    const Ref<Texture> texture = ext().sTextureCache().at("tex/icons@art/Red").texture2D;
    EXPECT_EQ(ext().sTextureCache().at("tex/icons@art/Red").refNum, 2);

    first.setUrl("");
    EXPECT_EQ(ext().sTextureCache().at("tex/icons@art/Red").refNum, 1);
    // With false, only entries that no loader uses are dropped: at a count of 1 the entry stays,
    // at 0 it goes.
    ext().ClearCache(false);
    EXPECT_EQ(ext().sTextureCache().count("tex/icons@art/Red"), 1u);
    second.setUrl("");
    ext().ClearCache(false);
    EXPECT_EQ(ext().sTextureCache().count("tex/icons@art/Red"), 0u);
    settle();
    EXPECT_FALSE(texture) << "unloaded with the cache entry";

    Loader& only = loader();
    only.setUrl("tex/single@art/whatever");
    waitFor([&] { return shownWidth(only) > 0; });
    EXPECT_EQ(shownWidth(only), 4) << "a bundle's only texture is taken whatever its name";
}

TEST_F(LoaderSourcesTest, ASpriteUrlLoadsTheSpriteAndReleasesItsBundle) {
    Loader& l = loader();
    // The bundle is found under its lower-case name, while the sprite cache keeps the url exactly
    // as written.
    l.setUrl("ui/SpriteTexure@atlas/star");
    waitFor([&] { return shownWidth(l) > 0; });
    EXPECT_EQ(ext().extensionOf(l).loadFromType, LoaderImageSources::BundleSprite);
    ASSERT_EQ(ext().sSpriteCache().count("ui/SpriteTexure@atlas/star"), 1u);
    const Ref<Texture> texture = ext().sSpriteCache().at("ui/SpriteTexure@atlas/star")->texture();
    // Sprites are counted by the texture they are cut from, so the count is asked for with the
    // atlas.
    EXPECT_EQ(ext().spriteTextureRef(texture), 1);
    engine::gui::PaintSource paint;
    ASSERT_TRUE(l.paintSource(paint));
    EXPECT_EQ(paint.texels, glm::vec4(0, 0, 4, 4)) << "the sprite's part of its 8 x 8 atlas";
    settle();
    EXPECT_FALSE(isLoaded("ui/spritetexure"))
        << "released right after the load " << countOf("ui/spritetexure");
    l.setUrl("");
    EXPECT_EQ(ext().spriteTextureRef(texture), 0);
    ext().ClearSpriteCache(false);
    EXPECT_TRUE(ext().sSpriteCache().empty());
}

TEST_F(LoaderSourcesTest, AMissingBundlePictureEndsInTheErrorState) {
    Loader& l = loader();
    std::vector<bool> told;
    ext().extensionOf(l).externalLoaded = [&](bool ok, const std::string&) { told.push_back(ok); };
    // The bundle exists but holds two textures, neither named "Green", so the rule for a bundle's
    // only texture can't help.
    l.setUrl("tex/icons@art/Green");
    waitFor([&] { return !told.empty(); });
    EXPECT_TRUE(l.hasError());
    EXPECT_EQ(told, std::vector<bool>{false});
    told.clear();
    // No frame runs before the checks: a bundle that does not exist fails inside setUrl() itself.
    l.setUrl("nobundle@x");
    EXPECT_TRUE(l.hasError());
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(LoaderSourcesTest, SetIconUrlFallsBackWhenTheExtraBundleIsMissing) {
    Loader& l = loader();
    // With true, a missing bundle leads to the fallback url; with false, the wanted url is set
    // without regard to the bundle.
    ext().SetIconUrl(l, "tex/absent@Red", true, "tex/icons@art/Blue");
    EXPECT_EQ(l.url(), "tex/icons@art/Blue");
    ext().SetIconUrl(l, "tex/absent@Red", false, "tex/icons@art/Blue");
    EXPECT_EQ(l.url(), "tex/absent@Red");
    fs::create_directories(data() / "ExAssets" / "tex");
    // The file's content is no bundle, so its presence under ExAssets in the data directory is all
    // that is checked.
    writeFile(data() / "ExAssets" / "tex" / "present", "x");
    ext().SetIconUrl(l, "tex/present@Red", true, "tex/icons@art/Blue");
    EXPECT_EQ(l.url(), "tex/present@Red");
}

// The avatar flow: a local picture is shown, uploaded with the extra fields,
// and cached under the address the server answers, so loaders of that
// address show it without a download.
TEST_F(LoaderSourcesTest, AnUploadedLocalPictureIsServedUnderItsNewAddress) {
    Loader& l = loader();
    // The field has to be added before the upload starts, as it travels in the same form.
    ext().AddField(l, "uid", "7");
    std::vector<std::string> answers;
    ext().UpLoadImageToServer(l, "file://" + (BundleFixture::sources() / "avatar.png").string(),
                              url("/upload"), [&](const std::string& a) { answers.push_back(a); });
    EXPECT_EQ(ext().extensionOf(l).loadFromType, LoaderImageSources::LocalFile);
    waitFor([&] { return !answers.empty(); });
    EXPECT_EQ(answers, std::vector<std::string>{"http://h/77/new.png"});
    EXPECT_EQ(fields_, "7");
    EXPECT_EQ(shownWidth(l), 6);
    // Waited for separately, because the copy on disk need not be there yet when the answer is
    // delivered. The name joins the last two parts of the new address.
    waitFor([&] { return fs::exists(data() / "head" / "77_new.png"); });
    EXPECT_TRUE(fs::exists(data() / "head" / "77_new.png"));
    Loader& other = loader();
    other.setUrl("http://h/77/new.png");
    EXPECT_EQ(shownWidth(other), 6) << "from the cache at once";
    // The picture route was never asked, so both loaders were served without a download.
    EXPECT_EQ(hits_, 0);

    answers.clear();
    ext().UpLoadImageToServer(other, "file://" + (BundleFixture::sources() / "huge.png").string(),
                              url("/upload"), [&](const std::string& a) { answers.push_back(a); });
    waitFor([&] { return !answers.empty(); });
    EXPECT_EQ(answers, std::vector<std::string>{""}) << "larger than 512 x 512";
}

}  // namespace
}  // namespace city::test
