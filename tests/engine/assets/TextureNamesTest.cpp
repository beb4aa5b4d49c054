/*
 * Builds three small bundles once for the whole suite, then loads textures from them and checks
 * their names, sizes and object identity. The suite shares the written bundles through `tree_`,
 * while each test gets its own runtime and asset system. Tests open a bundle by name and load from
 * it either directly or through a request. A request is read only after `settle()` has waited for
 * the loads and stepped the runtime.
 */
#include "SourceTree.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/build/BundleBuilder.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

#include <map>

namespace engine {
namespace {

// Game content names assets "leaf@name" (an address "Tex/Icons@Blue" asks bundle
// tex/icons for "icons@blue"), so an '@' inside a texture's own name must not
// be read as a reference to another bundle.
class TextureNamesTest : public ::testing::Test {
protected:
    // Each picture has its own width (2, 4 or 8), so a loaded texture's width tells which file it
    // came from.
    static void SetUpTestSuite() {
        tree_ = new test::SourceTree();
        tree_->png("red.png", 2, 2);
        tree_->png("blue.png", 4, 4);
        tree_->png("sheet.png", 8, 8);
        tree_->plan(R"({
            "tex/plain": [{"file": "red.png", "name": "Red", "type": "texture"},
                          {"file": "blue.png", "name": "Blue", "type": "texture"}],
            "tex/icons": [{"file": "red.png", "name": "Icons@Red", "type": "texture"},
                          {"file": "blue.png", "name": "Icons@Blue", "type": "texture"}],
            "tex/sheet": [{"file": "sheet.png", "name": "Sheet@Main", "type": "texture"},
                          {"name": "corner", "type": "sprite", "texture": "sheet@main",
                           "rect": [0, 0, 4, 4]}]})");
        const auto result = BundleBuilder::build(tree_->dir(), tree_->out());
        ASSERT_TRUE(result.ok) << result.error;
    }
    static void TearDownTestSuite() {
        delete tree_;
        tree_ = nullptr;
    }

    // A failure here is non-fatal, since a gtest ASSERT cannot be used in a function that returns
    // a value. Callers therefore assert on the result before they use it.
    Ref<AssetBundle> open(const std::string& name) {
        Ref<AssetBundle> bundle = AssetBundle::loadFromFile((tree_->out() / name).string());
        EXPECT_TRUE(bundle) << name;
        return bundle;
    }
    // The wait comes first, so that the single step runs with the loads already finished.
    void settle() {
        assets_.waitForLoads();
        runtime_.step();
    }
    std::vector<Ref<Object>> loadAll(AssetBundle& bundle, bool async) {
        if (!async) return bundle.loadAllAssets(AssetType::Texture);
        auto request = bundle.loadAllAssetsAsync(AssetType::Texture);
        settle();
        EXPECT_TRUE(request->done());
        return request->allAssets();
    }

    static test::SourceTree* tree_;
    Runtime runtime_;
    // Declared after the runtime it refers to, so it is destroyed before it.
    AssetSystem assets_{runtime_};
    log::ScopedCapture log_;
};

test::SourceTree* TextureNamesTest::tree_ = nullptr;

TEST_F(TextureNamesTest, LoadingAllTexturesGivesEveryOneWhateverWasLoadedBefore) {
    struct Case {
        const char* bundle;
        const char* red;
        const char* blue;
    };
    const Case bundles[] = {{"tex/plain", "red", "blue"}, {"tex/icons", "icons@red", "icons@blue"}};
    for (const Case& c : bundles) {
        // The empty name means that nothing is loaded beforehand. Two bundles, three first loads
        // and two modes make twelve rounds.
        for (const char* first : {"", c.red, c.blue}) {
            for (bool async : {false, true}) {
                const std::string label =
                    std::string(c.bundle) + " first '" + first + "' " + (async ? "async" : "sync");
                Ref<AssetBundle> bundle = open(c.bundle);
                ASSERT_TRUE(bundle) << label;
                Ref<Object> early;
                if (*first) {
                    early = bundle->loadAsset(first, AssetType::Texture);
                    EXPECT_TRUE(early) << label;
                }
                // Keyed by name, so a texture returned twice would collapse into one entry here.
                // The identity check below covers the one that was loaded early.
                std::map<std::string, int> widths;
                for (const Ref<Object>& object : loadAll(*bundle, async)) {
                    ASSERT_TRUE(object.as<Texture>()) << label;
                    widths[object->name()] = object.as<Texture>()->width();
                    if (early && object->name() == first) {
                        EXPECT_EQ(object, early) << label << ": loaded twice";
                    }
                }
                EXPECT_EQ(widths, (std::map<std::string, int>{{c.red, 2}, {c.blue, 4}})) << label;
                // Ends the round by unloading the bundle with its assets, so the next round opens
                // it afresh.
                bundle->unload(true);
            }
        }
    }
}

TEST_F(TextureNamesTest, ATextureNamedWithAnAtLoadsByNameAndUnderItsSprite) {
    Ref<AssetBundle> bundle = open("tex/sheet");
    ASSERT_TRUE(bundle);
    // The request uses capitals while the sprite's plan entry says "sheet@main"; both spellings
    // must reach the same texture.
    auto request = bundle->loadAssetAsync("Sheet@Main", AssetType::Texture);
    settle();
    ASSERT_TRUE(request->asset().as<Texture>());
    EXPECT_EQ(request->asset().as<Texture>()->width(), 8);
    bundle->unload(true);

    // Opened again after the unload, so that this time the sprite is loaded before anyone asks for
    // its texture by name.
    bundle = open("tex/sheet");
    ASSERT_TRUE(bundle);
    Ref<Sprite> sprite = bundle->loadAsset<Sprite>("corner", AssetType::Sprite);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), bundle->loadAsset<Texture>("sheet@main", AssetType::Texture));
}

}  // namespace
}  // namespace engine
