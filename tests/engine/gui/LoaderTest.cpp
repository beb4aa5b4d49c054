/*
 * Checks how loaders acquire, share and release textures. Package URLs resolve at once and only
 * change a reference count, while other URLs go to a hook that records the request until the test
 * answers it with a texture or a failure. The counts of references and of freed textures show when
 * a texture is let go.
 */
#include "PackageFixture.h"

#include <map>
#include <vector>

#include "engine/gui/Loader.h"

namespace engine::gui {
namespace {

// Loads "ui://" items from the Main package; other URLs go to a game hook
// that keeps the requests and counts what it is asked to free.
class Loading : public PackageFixture {
protected:
    void SetUp() override {
        addMain();
        // Both hooks capture this fixture and are static, so they must not outlive it; the
        // GuiFixture destructor resets them.
        Loader::setExternalLoad([this](Loader& loader, const std::string& url) {
            requests_.push_back({&loader, url});
        });
        Loader::setExternalFree([this](SharedTexture&) { ++freed_; });
    }

    Loader& loader(const std::string& url) {
        auto& l = make<Loader>("l", {}, {8, 8});
        l.setUrl(url);
        return l;
    }

    // Holds plain pointers, valid only while the loaders that asked still exist.
    std::vector<std::pair<Loader*, std::string>> requests_;
    int freed_ = 0;
};

TEST_F(Loading, CountsThoseThatShowAPackageItem) {
    glm::vec4 texels;
    auto star = Packages::instance().itemTexture("ui://Main/star", texels);
    ASSERT_TRUE(star);
    // The sprite's rectangle of x 4, y 0, width 4 and height 4 comes back as its two corners, (4,
    // 0) and (8, 4).
    EXPECT_EQ(texels, glm::vec4(4, 0, 8, 4));
    // Counts are compared with this starting value, so the test does not depend on who else refers
    // to the sprite.
    const int base = star->references();
    Loader& a = loader("ui://Main/star");
    Loader& b = loader("ui://Main/star");
    EXPECT_EQ(a.shown(), star);
    EXPECT_EQ(star->references(), base + 2);
    a.dispose();
    EXPECT_EQ(star->references(), base + 1);
    b.setUrl("ui://Main/bg");
    EXPECT_EQ(star->references(), base);
    EXPECT_TRUE(star->texture());  // package textures stay while the package is loaded
    b.setUrl("");
    EXPECT_FALSE(b.shown());
    EXPECT_FALSE(b.hasError());
}

TEST_F(Loading, HandsOtherUrlsToTheGameAndFreesThroughItsCounterpart) {
    Loader& a = loader("https://example.invalid/a.png");
    Loader& b = loader("https://example.invalid/a.png");
    // The same URL asked for twice makes two requests; requests are not merged.
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_TRUE(a.loading());
    auto shared = Loader::wrapExternal(Texture::create(4, 4));
    for (auto& [l, url] : requests_)
        l->setExternal(url, shared);
    EXPECT_FALSE(a.loading());
    // Only the two loaders count as references, not the handle held by the test. The free hook
    // therefore runs when the second loader lets go, and the texture is dropped although shared
    // still exists.
    EXPECT_EQ(shared->references(), 2);
    a.setUrl("ui://Main/bg");
    EXPECT_EQ(shared->references(), 1);
    EXPECT_EQ(freed_, 0);
    b.dispose();
    EXPECT_EQ(shared->references(), 0);
    EXPECT_EQ(freed_, 1);
    EXPECT_FALSE(shared->texture());
}

TEST_F(Loading, FreesAnAnswerThatCameTooLate) {
    Loader& a = loader("https://example.invalid/late.png");
    a.setUrl("ui://Main/bg");
    // The answer carries a URL the loader no longer wants, so it is freed at once and the 8 wide
    // bg stays on show.
    a.setExternal("https://example.invalid/late.png", Loader::wrapExternal(Texture::create(2, 2)));
    EXPECT_EQ(freed_, 1);
    EXPECT_EQ(a.shown()->texture()->width(), 8);
}

TEST_F(Loading, GoesIntoErrorForWhatCannotBeShown) {
    struct Case {
        const char* what;
        std::string url;
        bool answerFails;
    };
    const std::vector<Case> cases = {
        {"unknown item", "ui://Main/none", false},
        {"unknown package", "ui://Gone/bg", false},
        {"malformed address", "ui://Main", true},
        {"external failure", "https://example.invalid/x.png", true},
    };
    for (const auto& c : cases) {
        Loader& l = loader(c.url);
        // Package URLs go into error unaided; only a loader still waiting for an answer is told
        // that it failed.
        if (c.answerFails && l.loading()) l.fail(c.url);
        EXPECT_TRUE(l.hasError()) << c.what;
        EXPECT_FALSE(l.shown()) << c.what;
        l.setUrl("ui://Main/bg");
        EXPECT_FALSE(l.hasError()) << c.what;
    }
}

}  // namespace
}  // namespace engine::gui
