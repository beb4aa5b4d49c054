#include "PackageFixture.h"

#include "engine/assets/Sprite.h"
#include "engine/assets/TextFile.h"
#include "engine/audio/SoundSource.h"
#include "engine/gui/Button.h"
#include "engine/gui/List.h"
#include "engine/gui/StringSource.h"

namespace engine::gui {
namespace {

using Packaging = PackageFixture;

TEST_F(Packaging, AddsListsAndRemovesPackages) {
    Packages& shelf = Packages::instance();
    EXPECT_FALSE(shelf.isLoaded("Main"));
    addMain();
    Package& extra = shelf.add(bundle("ui/extra"));
    EXPECT_TRUE(shelf.isLoaded("Main"));
    EXPECT_TRUE(shelf.isLoaded("Extra"));
    ASSERT_EQ(shelf.loaded().size(), 2u);
    EXPECT_EQ(shelf.loaded()[0]->name(), "Main");
    // Comparing addresses shows that add() returns the stored package itself, and that loaded()
    // keeps the order of adding.
    EXPECT_EQ(shelf.loaded()[1], &extra);
    // Without a resource bundle the description bundle holds the pictures.
    EXPECT_TRUE(shelf.itemAsset("ui://Extra/logo").as<Texture>());

    EXPECT_TRUE(shelf.remove("Main"));
    EXPECT_FALSE(shelf.remove("Main"));
    EXPECT_FALSE(shelf.isLoaded("Main"));
    EXPECT_EQ(shelf.loaded(), std::vector<Package*>{&extra});
    // Both calls name a package that is gone, but they report it differently: an asset lookup
    // gives an empty result, while creating an object throws.
    EXPECT_FALSE(shelf.itemAsset("ui://Main/bg"));
    EXPECT_THROW(shelf.createObject("ui://Main/Panel"), PackageError);
}

TEST_F(Packaging, LooksItemAssetsUpByAddress) {
    addMain();
    Packages& shelf = Packages::instance();
    auto bg = shelf.itemAsset("ui://Main/bg").as<Texture>();
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->width(), 8);
    auto star = shelf.itemAsset("ui://Main/star").as<Sprite>();
    ASSERT_TRUE(star);
    EXPECT_EQ(star->rect(), glm::vec4(4, 0, 4, 4));
    EXPECT_TRUE(shelf.itemAsset("ui://Main/click").as<SoundClip>());
    // Panel does exist in Main, but a component has no asset of its own, so it gives the same
    // empty result as an unknown item or an unknown package.
    EXPECT_FALSE(shelf.itemAsset("ui://Main/Panel"));
    EXPECT_FALSE(shelf.itemAsset("ui://Main/none"));
    EXPECT_FALSE(shelf.itemAsset("ui://Nope/bg"));
    // In turn: no item part, an empty package name, an empty item, another scheme, and no address
    // at all.
    for (const char* bad : {"ui://Main", "ui:///bg", "ui://Main/", "http://Main/bg", ""})
        EXPECT_FALSE(Packages::parseUrl(bad)) << bad;
    // The first slash after the package name is the one that splits, so an item id may hold
    // slashes itself. A package name may not, and descriptions with one are refused.
    EXPECT_EQ(Packages::parseUrl("ui://Main/a/b")->second, "a/b");
}

TEST_F(Packaging, CreatesObjectsFromComponentItems) {
    addMain();
    Element& made = Packages::instance().createObject("ui://Main/Panel");
    auto* panel = dynamic_cast<Group*>(&made);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "Panel");
    EXPECT_EQ(panel->size(), glm::vec2(80, 60));
    auto* ok = dynamic_cast<Button*>(panel->childByName("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->title(), "OK");
    EXPECT_EQ(ok->position(), glm::vec2(10, 40));
    EXPECT_TRUE(ok->icon().shown());
    // An untouchable bg matters for the hit test at (5, 5) further down: neither it nor the panel
    // takes that point, so the stage itself answers.
    EXPECT_FALSE(panel->childByName("bg")->touchable());
    EXPECT_EQ(panel->childByPath("rows.r2.dot")->size(), glm::vec2(4, 4));
    // The list stacks its rows: 10 high, 2 apart.
    EXPECT_EQ(panel->childByPath("rows.r2")->position(), glm::vec2(0, 12));

    stage().addChild(*panel);
    EXPECT_EQ(&stage().hitTest({25, 45}), ok);
    EXPECT_EQ(&stage().hitTest({5, 5}), &stage());
    int clicks = 0;
    ok->setOnClick([&] { ++clicks; });
    // The click does two things that are checked separately: it runs the handler and starts one
    // sound on the stage's own source.
    EXPECT_TRUE(ok->click());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(stage().soundSource().oneShotCount(), 1u);
}

// One description that add() must refuse. The message is a fragment to be found in the exception's
// text, not the whole text, and what labels the case when it fails.
struct BadPackage {
    const char* what;
    std::string description;
    const char* message;
};

TEST_F(Packaging, RefusesBadDescriptionsWithTheReason) {
    const std::vector<BadPackage> cases = {
        {"not JSON", "{", "not a JSON object"},
        {"no name", R"({"items": []})", "'name'"},
        {"a slash in the name", R"({"name": "a/b", "items": []})", "'name'"},
        {"items not a list", R"({"name": "P", "items": 3})", "'items'"},
        {"unknown type", R"({"name": "P", "items": [{"id": "x", "type": "video"}]})",
         "unknown item type 'video'"},
        {"twice the same id",
         R"({"name": "P", "items": [{"id": "x", "type": "image"}, {"id": "x", "type": "image"}]})",
         "item 'x' appears twice"},
        {"unknown child kind",
         R"({"name": "P", "items": [{"id": "C", "type": "component", "children": [{"kind": "web"}]}]})",
         "unknown child kind 'web'"},
        {"missing item",
         R"({"name": "P", "items": [{"id": "C", "type": "component",
             "children": [{"kind": "image", "item": "gone"}]}]})",
         "no item 'gone'"},
        {"bad size", R"({"name": "P", "items": [{"id": "C", "type": "component", "size": [1]}]})",
         "'size' must be two numbers"},
        {"bad text colour",
         R"({"name": "P", "items": [{"id": "C", "type": "component",
             "children": [{"kind": "text", "color": "red"}]}]})",
         "'color' must be"},
        {"bad alignment",
         R"({"name": "P", "items": [{"id": "C", "type": "component",
             "children": [{"kind": "richtext", "align": "middle"}]}]})",
         "'align' must be"},
        {"bad auto size",
         R"({"name": "P", "items": [{"id": "C", "type": "component",
             "children": [{"kind": "input", "autoSize": 1}]}]})",
         "'autoSize' must be a text"},
        {"unknown extension",
         R"({"name": "P", "items": [{"id": "C", "type": "component", "extension": "slider"}]})",
         "unknown extension 'slider'"},
        // A component's tree is copied out of the document, one call per level.
        {"nested too deeply",
         R"({"name": "P", "items": [{"id": "C", "type": "component", "deep": )" +
             std::string(100000, '[') + std::string(100000, ']') + "}]}",
         "nested deeper than"},
    };
    for (const auto& c : cases) {
        test::SourceTree tree;
        tree.text("p.json", c.description);
        // The plan puts p.json into the bundle as a text asset named "package"; the other plans in
        // these tests use the same asset name.
        tree.plan(R"({"bad": [{"file": "p.json", "name": "package", "type": "text"}]})");
        ASSERT_TRUE(BundleBuilder::build(tree.dir(), tree.out()).ok);
        auto b = AssetBundle::loadFromFile((tree.out() / "bad").string());
        ASSERT_TRUE(b);
        try {
            Packages::instance().add(b);
            // Reached only if add() did not throw. ADD_FAILURE records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const PackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        // A refused package must leave no entry. Many cases share the name P, and a leftover one
        // would make the next case fail for its repeated name instead of its own fault.
        EXPECT_TRUE(Packages::instance().loaded().empty()) << c.what;
        b->unload(true);
    }
}

// Keys only read while building (a name, a title, a gap) may still be wrong:
// the item is refused and every element made for it so far is freed.
TEST_F(Packaging, AnItemRefusedWhileBuildingLeavesNothingBehind) {
    // Puts a valid group in front of the bad child, so that an element has already been made when
    // the build fails. The label root case does without it, because there the wrong value sits on
    // the component itself.
    auto withChild = [](const char* child) {
        return std::string(R"({"id": "C", "type": "component", "children": [{"kind": "group"}, )") +
               child + "]}";
    };
    const std::pair<const char*, std::string> cases[] = {
        {"graph name", withChild(R"({"kind": "graph", "name": [1]})")},
        {"button title", withChild(R"({"kind": "button", "title": 5})")},
        {"list gap", withChild(R"({"kind": "list", "gap": "wide"})")},
        {"loader address", withChild(R"({"kind": "loader", "url": 3})")},
        {"text position", withChild(R"({"kind": "text", "position": [1]})")},
        {"grandchild",
         withChild(R"({"kind": "group", "children": [{"kind": "graph", "alpha": "x"}]})")},
        {"label root", R"({"id": "C", "type": "component", "extension": "label", "title": 5})"},
    };
    for (const auto& [what, item] : cases) {
        test::SourceTree tree;
        tree.text("p.json", R"({"name": "Late", "items": [)" + item + "]}");
        tree.plan(R"({"late": [{"file": "p.json", "name": "package", "type": "text"}]})");
        ASSERT_TRUE(BundleBuilder::build(tree.dir(), tree.out()).ok) << what;
        auto b = AssetBundle::loadFromFile((tree.out() / "late").string());
        // This call stands outside any EXPECT_THROW: add() accepts these descriptions, and the
        // wrong value only shows once the object is built.
        Packages::instance().add(b);
        // Counted after add() and right before the build, so an equal count afterwards means that
        // the half-built tree was freed and not left on the stage without a parent.
        const size_t loose = stage().looseCount();
        EXPECT_THROW(Packages::instance().createObject("ui://Late/C"), PackageError) << what;
        EXPECT_EQ(stage().looseCount(), loose) << what;
        // Each round loads another package called Late, and a second one of the same name would be
        // refused, so the store is emptied first.
        Packages::instance().clear();
        b->unload(true);
    }
}

// What counts is the name inside the description, not the bundle it came from. The refusal leaves
// the first package loaded.
TEST_F(Packaging, RefusesASecondPackageOfTheSameName) {
    addMain();
    // The same description in another bundle.
    EXPECT_THROW(Packages::instance().add(bundle("ui/again")), PackageError);
    EXPECT_EQ(Packages::instance().loaded().size(), 1u);
}

TEST_F(Packaging, ComponentsThatHoldThemselvesStopAtTheDepthLimit) {
    test::SourceTree tree;
    // C has itself as a child, so building it would never end. The description is accepted by
    // add(), since the item it refers to exists; the depth limit acts in createObject().
    tree.text("p.json", R"({"name": "Loop", "items": [{"id": "C", "type": "component",
        "children": [{"kind": "component", "item": "C"}]}]})");
    tree.plan(R"({"loop": [{"file": "p.json", "name": "package", "type": "text"}]})");
    ASSERT_TRUE(BundleBuilder::build(tree.dir(), tree.out()).ok);
    Packages::instance().add(AssetBundle::loadFromFile((tree.out() / "loop").string()));
    const size_t loose = stage().looseCount();
    EXPECT_THROW(Packages::instance().createObject("ui://Loop/C"), PackageError);
    // The levels built before the limit was reached must be freed too.
    EXPECT_EQ(stage().looseCount(), loose);
}

TEST_F(Packaging, InstallsTheStringTable) {
    EXPECT_TRUE(Packages::setStrings(R"(<resources><string name="ok">Fine</string></resources>)"));
    EXPECT_EQ(StringSource::lookup("ok"), "Fine");
    // The element is never closed, so the text is refused. The table installed before has to
    // survive that, which the second lookup proves.
    EXPECT_FALSE(Packages::setStrings("<resources>"));
    EXPECT_EQ(StringSource::lookup("ok"), "Fine");
    // The table is reached through static calls and would still be there for later tests.
    StringSource::clear();
}

}  // namespace
}  // namespace engine::gui
