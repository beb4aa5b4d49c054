// UI packages added from local bundles, counted per created object, removed
// by those counts; the logged texts of missing bundles.
#include <algorithm>
#include <string>
#include <vector>

#include "BundleFixture.h"
#include "engine/assets/Image.h"
#include "engine/gui/Element.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "resources/ExUIPackage.h"

namespace city::test {
namespace {

using engine::gui::Packages;

// The stage and the log capture are members of this class, so they are built after the base
// fixture's runtime and before the constructor body, which means the capture also covers the
// building of the bundles.
class ExUIPackages : public BundleFixture {
protected:
    ExUIPackages() {
        // The counts are reached through static calls and outlast a single test, so they must be
        // emptied here or the exact counts below would depend on which test ran before.
        ExUIPackage::clearCounts();
        writeSource("main.json", package("Main"));
        writeSource("bare.json", package("Bare"));
        writeSource("keep.json", package("Keep&res"));
        writeSource("other.json", package("Other"));
        // The only item has a numeric id and no type, unlike the items package() writes; this is
        // the description that has to be refused.
        writeSource("broken.json", R"({"name": "Broken", "items": [{"id": 7}]})");
        // 2 x 2 pixels of four bytes each make the 16 bytes, all 255.
        engine::Image dot{2, 2, engine::PixelBuffer(16, 255)};
        const std::vector<uint8_t> png = dot.encodePng();
        writeSource("dot.png", std::string(png.begin(), png.end()));
        // "Bare" has no resource bundle: its picture sits beside the description.
        build(R"({
            "ui/main": [{"file": "main.json", "name": "package", "type": "text"}],
            "ui/main_res": [{"file": "dot.png", "name": "dot", "type": "texture"}],
            "ui/bare": [{"file": "bare.json", "name": "package", "type": "text"},
                        {"file": "dot.png", "name": "dot", "type": "texture"}],
            "ui/keep&res": [{"file": "keep.json", "name": "package", "type": "text"}],
            "ui/keep&res_res": [{"file": "dot.png", "name": "dot", "type": "texture"}],
            "ui/broken": [{"file": "broken.json", "name": "package", "type": "text"}],
            "ui/other": [{"file": "other.json", "name": "package", "type": "text"}],
            "ui/other_res": [{"file": "dot.png", "name": "dot", "type": "texture"}]})");
    }
    // Runs before the base destructor, so the runtime still exists while the stage goes. Packages
    // are dropped before the bundles their descriptions and pictures came from.
    ~ExUIPackages() override {
        stage_.reset();
        Packages::instance().clear();
        engine::AssetBundle::unloadAllAssetBundles(true);
    }

    // Makes a description with an image "dot" and a 20 x 10 component "Panel" that draws it. The
    // name is pasted in unescaped, so it must hold no quote or backslash.
    static std::string package(const std::string& name) {
        return R"({"name": ")" + name + R"(", "items": [{"id": "dot", "type": "image"},
            {"id": "Panel", "type": "component", "size": [20, 10], "children": [
                {"kind": "image", "name": "bg", "item": "dot", "size": [20, 10]}]}]})";
    }
    // Gives -1 for a package without an entry, which keeps "never counted" apart from a count that
    // is 0.
    int refs(const std::string& name) const {
        auto found = ExUIPackage::packageRefs().find(name);
        return found == ExUIPackage::packageRefs().end() ? -1 : found->second;
    }
    std::vector<std::string> loaded() const {
        std::vector<std::string> names;
        for (auto* p : Packages::instance().loaded())
            names.push_back(p->name());
        return names;
    }
    // Compares the whole text, so even a space matters: the message for a missing resource bundle
    // has one before 不存在, the one for a missing description bundle has none.
    size_t errors(const std::string& text) const {
        size_t n = 0;
        for (const auto& e : log_->entries())
            if (e.level == engine::log::Level::Error && e.text == text) ++n;
        return n;
    }

    engine::log::ScopedCapture log_;
    std::unique_ptr<engine::gui::Stage> stage_ = std::make_unique<engine::gui::Stage>(runtime_);
};

TEST_F(ExUIPackages, APackageNamedMainComesFromUiMainAndItsResourceBundle) {
    ExUIPackage::AddPackage("Main");
    ASSERT_TRUE(ExUIPackage::IsLoaded("Main"));
    // Nothing was logged since the fixture was built, so both ui/main and ui/main_res were found.
    EXPECT_TRUE(log_->entries().empty());
    auto panel = ExUIPackage::CreateObject("Main", "Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->size(), glm::vec2(20, 10));
    glm::vec4 texels;
    EXPECT_TRUE(Packages::instance().itemTexture("ui://Main/dot", texels));
}

TEST_F(ExUIPackages, AMissingResourceBundleIsLoggedOnceAndTheDescriptionServes) {
    ExUIPackage::AddPackage("Bare", true);
    EXPECT_TRUE(ExUIPackage::IsLoaded("Bare"));
    EXPECT_EQ(errors("ab包：Bare_res 不存在，请检查！"), 1u);
    // The total of one rules out further messages beside the expected text.
    EXPECT_EQ(log_->entries().size(), 1u);
    EXPECT_TRUE(ExUIPackage::CreateObject("Bare", "Panel"));
    glm::vec4 texels;
    // The picture is found although ui/bare_res does not exist, because dot.png was built into
    // ui/bare itself.
    EXPECT_TRUE(Packages::instance().itemTexture("ui://Bare/dot", texels));
}

TEST_F(ExUIPackages, FailuresAreLoggedWithTheirFixedTexts) {
    ExUIPackage::AddPackage("Nowhere");
    EXPECT_EQ(errors("ab包：Nowhere不存在，请检查！"), 1u);
    EXPECT_FALSE(ExUIPackage::IsLoaded("Nowhere"));
    // A description the toolkit refuses.
    ExUIPackage::AddPackage("Broken", false);
    EXPECT_EQ(errors("加载ab包：Broken报错"), 1u);
    EXPECT_FALSE(ExUIPackage::IsLoaded("Broken"));
    // Its bundles are open already, so a second add finds none to open.
    ExUIPackage::AddPackage("Other");
    ExUIPackage::AddPackage("Other");
    EXPECT_EQ(errors("ab包：Other不存在，请检查！"), 1u);
    // The failed second add leaves the package from the first one in place.
    EXPECT_TRUE(ExUIPackage::IsLoaded("Other"));
}

TEST_F(ExUIPackages, CreatedObjectsHoldThePackageUntilTheirCountIsGone) {
    ExUIPackage::AddPackage("Main");
    ASSERT_TRUE(ExUIPackage::CreateObject("Main", "Panel"));
    ASSERT_TRUE(ExUIPackage::CreateObject("Main", "Panel"));
    EXPECT_EQ(refs("Main"), 2);
    // Each removal takes one off the count and succeeds only when none is left: 2 becomes 1 and
    // the package stays, then 1 becomes 0 and it goes.
    EXPECT_FALSE(ExUIPackage::RemovePackage("Main"));
    EXPECT_EQ(refs("Main"), 1);
    EXPECT_TRUE(ExUIPackage::IsLoaded("Main"));
    EXPECT_TRUE(ExUIPackage::RemovePackage("Main"));
    // The entry remains with the value 0; had it been erased, refs() would give -1.
    EXPECT_EQ(refs("Main"), 0);
    EXPECT_FALSE(ExUIPackage::IsLoaded("Main"));
    // The count stays at zero, never below.
    EXPECT_TRUE(ExUIPackage::RemovePackage("Main"));
    EXPECT_EQ(refs("Main"), 0);
}

TEST_F(ExUIPackages, AnUnknownItemIsNotCounted) {
    ExUIPackage::AddPackage("Main");
    EXPECT_FALSE(ExUIPackage::CreateObject("Main", "Missing"));
    // The failed creation still leaves an entry, at 0 and not absent, and the same holds below for
    // a package that was never added.
    EXPECT_EQ(refs("Main"), 0);
    EXPECT_FALSE(ExUIPackage::CreateObject("Unloaded", "Panel"));
    EXPECT_EQ(refs("Unloaded"), 0);
}

TEST_F(ExUIPackages, APackageNeverCountedStaysUnlessCleared) {
    ExUIPackage::AddPackage("Other");
    // Without an entry there is no count to bring down to zero, so a plain removal refuses;
    // passing true removes the package regardless.
    EXPECT_FALSE(ExUIPackage::RemovePackage("Other"));
    EXPECT_TRUE(ExUIPackage::IsLoaded("Other"));
    EXPECT_EQ(refs("Other"), -1);
    EXPECT_TRUE(ExUIPackage::RemovePackage("Other", true));
    EXPECT_FALSE(ExUIPackage::IsLoaded("Other"));
    // Clearing makes no entry.
    EXPECT_EQ(refs("Other"), -1);
}

TEST_F(ExUIPackages, RemovingAllKeepsResPackagesAndTheIgnoredOnes) {
    for (const char* name : {"Main", "Keep&res", "Other", "Bare"})
        ExUIPackage::AddPackage(name);
    ASSERT_TRUE(ExUIPackage::CreateObject("Other", "Panel"));
    ASSERT_TRUE(ExUIPackage::CreateObject("Keep&res", "Panel"));
    ExUIPackage::RemovePackageAll({"Bare"});
    // "Main" goes although nothing was created from it, and "Other" goes with its count of 1 set
    // to 0. "Keep&res" stays by its name and "Bare" by the ignore list, in the order they were
    // added.
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Keep&res", "Bare"}));
    EXPECT_EQ(refs("Other"), 0);
    EXPECT_EQ(refs("Keep&res"), 1);
}

}  // namespace
}  // namespace city::test
