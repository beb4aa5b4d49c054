/*
 * Builds small bundles on disk for the tests that need them and checks how the resource manager
 * resolves names, loads, counts and releases bundles, and answers its callbacks. A typical test
 * queues requests with LoadPrefab, lets settle run frames until the callbacks have come, then
 * reads the shared calls_ log, the bundle counts and the table of open requests. Script tests
 * drive the same manager through a Lua state, so native and script callbacks can be compared in
 * one queue. The web tests put a loopback HTTP server in front of one built bundle, and the
 * address tests call the parsers directly without a fixture.
 */
#include <httplib.h>

#include <chrono>
#include <thread>

#include "BundleFixture.h"
#include "ResourceScripts.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"
#include "engine/lua/Lua.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/web/WebSystem.h"
#include "resources/BundleUri.h"
#include "support/LoopbackServing.h"

namespace city::test {
namespace {

using engine::Ref;

// Encodes a square texture whose side is the one thing the caller sets, so a test can tell two
// images apart by width after they have been packed and loaded.
std::string png(int size) {
    const std::vector<uint8_t> bytes = engine::Texture(size, size).encodeToPng();
    return std::string(bytes.begin(), bytes.end());
}

// model/car, ui/ui_main and ui/ui_shop (both depending on ui/common) as
// templates, two bundles of textures.
class ResourceManagerTest : public BundleFixture {
protected:
    // The order matters: the sources must exist before build packs them, and the bundles must
    // exist before initialize runs.
    ResourceManagerTest() {
        writeTemplate("car.json", "Car");
        writeTemplate("common.json", "Common");
        writeTemplate("main.json", "MainPanel");
        writeTemplate("shop.json", "ShopPanel");
        writeTemplate("fold.json", "Folded");
        // Red is 2 pixels wide and Blue 4, so the material test can recognise Blue by a width of
        // 4.
        writeSource("red.png", png(2));
        writeSource("blue.png", png(4));
        build(R"({
            "model/car": [{"file": "car.json", "name": "Car", "type": "template"}],
            "ui/common": [{"file": "common.json", "name": "Common", "type": "template"}],
            "ui/ui_main": {"files": [{"file": "main.json", "name": "MainPanel", "type": "template"}],
                           "dependencies": ["ui/common"]},
            "ui/ui_shop": {"files": [{"file": "shop.json", "name": "ShopPanel", "type": "template"}],
                           "dependencies": ["ui/common"]},
            "tex/icons": [{"file": "red.png", "name": "Red", "type": "texture"},
                          {"file": "blue.png", "name": "Blue", "type": "texture"}],
            "fold/abcdefghijklmnopqrstuvwxyz\u00e9": [{"file": "fold.json",
                "name": "abcdefghijklmnopqrstuvwxyz\u00e9", "type": "template"}]})");
        initialize();
    }
};

// A name may be a full bundle path or just its last segment, in either case of letters; both give
// the path stored in the manifest.
TEST_F(ResourceManagerTest, ShortNamesResolveThroughTheManifest) {
    engine::log::ScopedCapture log;
    // "car" gives "model/car" by its last segment, while "ui" is merely a folder in front of other
    // names and gives nothing. "StreamingAssets" comes back with its capitals kept, unlike the
    // bundle names.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ui_main", "ui/ui_main"},    {"UI_Main", "ui/ui_main"},
        {"UI/ui_main", "ui/ui_main"}, {"StreamingAssets", "StreamingAssets"},
        {"car", "model/car"},         {"ui", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(resources_->GetRealAssetPath(name), expected) << name;
    EXPECT_TRUE(log->contains("GetRealAssetPath Error:>>nothing"));
    // A name that cannot be resolved throws out of the LoadPrefab call itself, so a caller must
    // not count on the callback to report it.
    EXPECT_THROW(resources_->LoadPrefab("nothing", "x", record("x")), std::runtime_error);
}

// Every ASCII capital folds, 'Z' too; UTF-8 bytes (0x80 and above) stay as
// they are, so "\xC3\x89" (E acute) names nothing where "\xC3\xA9" (e acute) is stored.
TEST_F(ResourceManagerTest, AddressesFoldTheWholeAsciiAlphabetAndNothingElse) {
    const std::string stored = "abcdefghijklmnopqrstuvwxyz\xC3\xA9";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\xA9";
    const std::string otherCase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\x89";
    engine::log::ScopedCapture log;
    EXPECT_EQ(resources_->GetRealAssetPath(upper), "fold/" + stored);
    EXPECT_EQ(resources_->GetRealAssetPath("Fold/" + upper), "fold/" + stored);
    EXPECT_EQ(resources_->GetRealAssetPath(otherCase), std::nullopt);

    // One callback carries a slot per requested name, in request order. The folded capitals and
    // the stored spelling both find the object, and the name with the other accent leaves an empty
    // slot between them.
    std::vector<std::string> found;
    resources_->LoadPrefab(
        "fold/" + stored, std::vector<std::string>{upper, otherCase, stored},
        [&](Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            for (const auto& object : *objects)
                found.push_back(object ? object->name() : "none");
        });
    settle(6);
    EXPECT_EQ(found, (std::vector<std::string>{stored, "none", stored}));
}

// The short and the full name must end up under the same key, "model/car", or the bundle would be
// requested twice.
TEST_F(ResourceManagerTest, RequestsInOneFrameMergeAndAreServedInCallOrder) {
    resources_->LoadPrefab("car", "Car", record("first"));
    resources_->LoadPrefab("model/car", std::vector<std::string>{"Car", "Missing"},
                           record("second"));
    ASSERT_EQ(resources_->loadRequests().size(), 1u);
    EXPECT_EQ(resources_->loadRequests().at("model/car").size(), 2u);
    settle(6);
    EXPECT_EQ(calls_, (std::vector<std::string>{"first:car", "second:car"}));
    // The count goes by served request, not by asset: two requests naming three assets give 2, and
    // the missing asset does not keep its request from counting.
    EXPECT_EQ(countOf("model/car"), 2);
    EXPECT_TRUE(resources_->loadRequests().empty());
}

// A slot keeps the position of its name, so callers can index the result by their own list and
// must test each entry before using it.
TEST_F(ResourceManagerTest, AnAssetMissingFromTheBundleLeavesAnEmptySlot) {
    std::vector<bool> present;
    resources_->LoadPrefab(
        "car", std::vector<std::string>{"Missing", "Car"},
        [&](Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            for (const auto& object : *objects)
                present.push_back(static_cast<bool>(object));
        });
    settle(6);
    EXPECT_EQ(present, (std::vector<bool>{false, true}));
}

// Callers may rely on LoadPrefab returning before their callback runs, even when the bundle is
// already there.
TEST_F(ResourceManagerTest, AnAlreadyLoadedBundleIsStillServedOnALaterFrame) {
    resources_->LoadPrefab("car", "Car", record("load"));
    settle(6);
    resources_->LoadPrefab("car", "Car", record("again"));
    EXPECT_EQ(calls_.size(), 1u) << "not served within the call";
    settle(3);
    EXPECT_EQ(calls_.back(), "again:car");
    // The second request raises the count although the bundle was already loaded, so it needs an
    // unload of its own.
    EXPECT_EQ(countOf("model/car"), 2);
}

TEST_F(ResourceManagerTest, DependenciesLoadFirstAndAreReleasedWithTheBundle) {
    engine::log::ScopedCapture log;
    resources_->LoadPrefab("ui_main", "MainPanel", record("main"));
    settle(8);
    // The dependency adds no entry here, because its load was not asked for with a callback.
    EXPECT_EQ(calls_, (std::vector<std::string>{"main:mainpanel"}));
    EXPECT_EQ(countOf("ui/ui_main"), 1);
    EXPECT_EQ(countOf("ui/common"), 1) << "a dependency is counted for its dependant";
    // One unload takes ui/ui_main from 1 to 0 and thereby drops the one count that ui/common held
    // for it, so both go.
    resources_->UnloadAssetBundle("ui_main", false);
    EXPECT_FALSE(isLoaded("ui/ui_main"));
    EXPECT_FALSE(isLoaded("ui/common"));
    EXPECT_TRUE(log->contains("ui/ui_main has been unloaded successfully"));
    EXPECT_TRUE(log->contains("ui/common has been unloaded successfully"));
}

// A dependant that an unload keeps (still counted, or released while its
// load is being served) keeps its dependency; the unload that ends it ends both.
TEST_F(ResourceManagerTest, ADependencyStaysAsLongAsItsDependant) {
    // Unloads the bundle from inside its own callback, while the manager is still serving it. The
    // bundle must outlive that call even though its count falls to 0.
    const auto releaseInCallback = [this](Ref<engine::AssetBundle>, const LoadedObjects*,
                                          const std::string&) {
        resources_->UnloadAssetBundle("ui_main", false);
    };
    struct Case {
        const char* what;
        std::vector<LoadCallback> requests;
        // The count expected while the bundle is still loaded; it also sets how many unloads end
        // the case.
        int keptCount;
    };
    const Case cases[] = {
        {"two requests, one unload", {record("a"), record("b")}, 1},
        {"released while served", {releaseInCallback}, 0},
    };
    for (const Case& c : cases) {
        for (const LoadCallback& request : c.requests)
            resources_->LoadPrefab("ui_main", "MainPanel", request);
        settle(8);
        // Two requests give a count of 2, and this unload leaves 1. In the other case the callback
        // has already released its single count, so nothing is unloaded here.
        if (c.keptCount == 1) resources_->UnloadAssetBundle("ui_main", false);
        EXPECT_EQ(countOf("ui/ui_main"), c.keptCount) << c.what;
        EXPECT_TRUE(isLoaded("ui/common")) << c.what;
        // A count of 0 alone does not mean the bundle is gone, so the test asks for the bundle
        // itself before it loads again.
        ASSERT_TRUE(resources_->GetLoadedAssetBundle("ui/ui_main")) << c.what;

        // Drops the entries of the first requests so that the comparison below sees just the new
        // one.
        calls_.clear();
        resources_->LoadPrefab("ui_main", "MainPanel", record("again"));
        settle(8);
        EXPECT_EQ(calls_, (std::vector<std::string>{"again:mainpanel"})) << c.what;
        // The extra load raised the count by one, so keptCount + 1 unloads are needed: two in the
        // first case, one in the second. Ending at zero also lets the next case start with nothing
        // loaded.
        for (int i = 0; i <= c.keptCount; ++i)
            resources_->UnloadAssetBundle("ui_main", false);
        EXPECT_FALSE(isLoaded("ui/ui_main")) << c.what;
        EXPECT_FALSE(isLoaded("ui/common")) << c.what;
    }
}

// ui/ui_main and ui/ui_shop both depend on ui/common: it stays while either
// is loaded, whatever the order they go in, and each of them can go.
TEST_F(ResourceManagerTest, ASharedDependencyStaysUntilItsLastDependantIsUnloaded) {
    struct Step {
        const char* action;  // "load:<bundle>" or "unload:<bundle>"
        bool commonLoaded;   // afterwards
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the third case ui_main goes and comes back while ui_shop holds ui/common. The reload must
    // count the dependency again, or unloading ui_shop would take it away from under ui_main.
    const Case cases[] = {
        {"main first", {{"unload:ui_main", true}, {"unload:ui_shop", false}}},
        {"shop first", {{"unload:ui_shop", true}, {"unload:ui_main", false}}},
        {"main reloaded between",
         {{"unload:ui_main", true},
          {"load:ui_main", true},
          {"unload:ui_shop", true},
          {"unload:ui_main", false}}},
    };
    // No bundle holds an asset named "x"; the bundle is loaded and counted all the same, which is
    // what these steps need.
    const auto load = [this](const std::string& bundle) {
        resources_->LoadPrefab(bundle, "x", record(bundle));
        settle(8);
    };
    for (const Case& c : cases) {
        load("ui_main");
        load("ui_shop");
        ASSERT_TRUE(isLoaded("ui/ui_main") && isLoaded("ui/ui_shop")) << c.what;
        for (const Step& step : c.steps) {
            const std::string action = step.action;
            // For "unload:ui_main" the colon is at index 6, so the name starts at 7 and gives
            // "ui_main".
            const std::string bundle = action.substr(action.find(':') + 1);
            // Searching backwards from position 0 tests for a prefix. A plain find would also
            // match "unload:", which contains "load:" at index 2.
            if (action.rfind("load:", 0) == 0)
                load(bundle);
            else
                resources_->UnloadAssetBundle(bundle, false);
            EXPECT_EQ(isLoaded("ui/common"), step.commonLoaded) << c.what << ", " << action;
        }
        EXPECT_FALSE(isLoaded("ui/ui_main")) << c.what;
        EXPECT_FALSE(isLoaded("ui/ui_shop")) << c.what;
    }
}

// The first request is still open when ui_main asks for the same bundle, so the second load has to
// wait for it and still add its own count.
TEST_F(ResourceManagerTest, ADependencyLoadingElsewhereIsAwaitedThenCounted) {
    resources_->LoadPrefab("ui/common", "Common", record("common"));
    resources_->LoadPrefab("ui_main", "MainPanel", record("main"));
    settle(10);
    EXPECT_EQ(calls_, (std::vector<std::string>{"common:common", "main:mainpanel"}))
        << "resumed once the dependency is loaded";
    EXPECT_EQ(countOf("ui/common"), 2) << "one served request and one dependant";
}

// A script loads two bundles at once, the second needing a bundle that the
// first one's load is fetching. The waiting load goes on as soon as that
// bundle is there: both callbacks come within a few frames of 1/60 s, long
// before a wait of seconds would end.
TEST_F(ResourceManagerTest, AScriptLoadingBundlesThatShareADependencyHearsOfBothInAFewFrames) {
    struct Case {
        const char* what;
        const char* first;   // bundle, asset
        const char* second;  // waits for something the first one loads
        const char* heard;   // bundle names, sorted
    };
    const Case cases[] = {
        {"both need ui/common", "'ui_main', 'MainPanel'", "'ui_shop', 'ShopPanel'",
         "ui/ui_main,ui/ui_shop"},
        {"the second needs the first", "'ui/common', 'Common'", "'ui_main', 'MainPanel'",
         "ui/common,ui/ui_main"},
    };
    // At 1/60 s a frame, a wait of one second would take 60 frames, so a limit of 8 tells a prompt
    // resume from a timed one.
    constexpr int kFewFrames = 8;
    engine::lua::State lua;
    bindResourceScripts(lua);
    // Sorting the names makes the result independent of which callback came first; the test cares
    // that both came and how soon.
    lua.doString(R"(
        function heard()
            local names = {}
            for i, name in ipairs(seen) do names[i] = name end
            table.sort(names)
            return table.concat(names, ',')
        end
    )");
    for (const Case& c : cases) {
        // The first case leaves ui/common loaded. Without this the second case would find it there
        // and have nothing to wait for.
        engine::AssetBundle::unloadAllAssetBundles(false);
        // The bundle and asset are pasted in as Lua arguments, so the first case runs
        // resources:LoadPrefab('ui_main', 'MainPanel', note). Running the chunk also empties seen
        // for the new case.
        lua.doString(std::string(R"(
            seen = {}
            local function note(bundle, objects) seen[#seen + 1] = bundle.name end
            function load(resources)
                resources:LoadPrefab()") +
                     c.first + R"(, note)
                resources:LoadPrefab()" +
                     c.second + R"(, note)
            end
        )");
        lua.call("load", resources_);
        int frames = 0;
        // The bound of 200 frames makes a callback that never comes end in failed checks instead
        // of an endless loop.
        while (frames < 200 && lua.doString("return #seen").at(0).asInteger() < 2) {
            settle();
            ++frames;
        }
        EXPECT_EQ(lua.doString("return heard()").at(0).asString(), c.heard) << c.what;
        EXPECT_LE(frames, kFewFrames) << c.what;
    }
}

TEST_F(ResourceManagerTest, ADirectRequestForABundleLoadingAsADependencyIsServed) {
    resources_->LoadPrefab("ui_main", "MainPanel", record("main"));
    // The dependency's request must be open already when LoadPrefab returns; otherwise the next
    // request would start the load itself and the test would cover a different case.
    ASSERT_TRUE(resources_->loadRequests().count("ui/common"));
    resources_->LoadPrefab("common", "Common", record("common"));
    settle(10);
    EXPECT_EQ(calls_.size(), 2u);
    // Searches instead of comparing the whole list, because the order of the two callbacks is not
    // part of what is promised here.
    EXPECT_NE(std::find(calls_.begin(), calls_.end(), "common:common"), calls_.end());
    EXPECT_EQ(countOf("ui/common"), 2) << "one dependant and one served request";
    EXPECT_TRUE(resources_->loadRequests().empty());
}

TEST_F(ResourceManagerTest, UnloadingTwiceAfterOneRequestUnloadsOnce) {
    engine::log::ScopedCapture log;
    resources_->LoadPrefab("car", "Car", record("car"));
    settle(6);
    // This copy of the reference tests false once the bundle is unloaded, so holding a reference
    // does not keep a bundle loaded.
    Ref<engine::AssetBundle> bundle = resources_->loadedBundles().at("model/car").m_AssetBundle;
    resources_->UnloadAssetBundle("car", false);
    EXPECT_FALSE(bundle);
    // Unloading a bundle that is no longer loaded must neither throw nor log a second success.
    resources_->UnloadAssetBundle("car", false);
    int unloaded = 0;
    for (const std::string& line : log->texts())
        unloaded += line.find("has been unloaded successfully") != std::string::npos;
    EXPECT_EQ(unloaded, 1);
}

TEST_F(ResourceManagerTest, AMissingBundleFileAnswersNativeCallbacksWithNothing) {
    // The manifest was set up with the fixture, so the name still resolves and the failure comes
    // later, when the file is opened. That is why the callback is answered instead of the call
    // throwing.
    std::filesystem::remove(streamingAssets() / "model" / "car");
    engine::log::ScopedCapture log;
    resources_->LoadPrefab("car", "Car", record("car"));
    settle(6);
    EXPECT_EQ(calls_, (std::vector<std::string>{"car:failed"}));
    EXPECT_TRUE(log->contains("OnLoadAsset--->>>model/car"));
    EXPECT_TRUE(resources_->loadRequests().empty());
}

// Scripts load through the bound manager: a served script callback gets
// (bundle, objects) in turn with the native ones and is released after its
// call; one of a bundle that fails to open is released uncalled.
TEST_F(ResourceManagerTest, ScriptCallbacksAreServedInTurnWithNativeOnesAndThenReleased) {
    engine::lua::State lua;
    bindResourceScripts(lua);
    // The keys of held are weak, so a callback stays listed there just as long as something else,
    // such as a waiting request, refers to it. left() forces a collection first and then names the
    // callbacks still alive.
    lua.doString(R"(
        seen, held = {}, setmetatable({}, {__mode = 'k'})
        function note(tag)
            local f = function(bundle, objects)
                if not bundle then seen[#seen + 1] = tag .. ':nothing' return end
                local names = {}
                for i = 1, #objects do names[i] = objects[i] and objects[i].name or 'none' end
                seen[#seen + 1] = tag .. ':' .. bundle.name .. ':' .. table.concat(names, ',')
            end
            held[f] = tag
            return f
        end
        function left()
            collectgarbage() collectgarbage()
            local tags = {}
            for _, tag in pairs(held) do tags[#tags + 1] = tag end
            table.sort(tags)
            return table.concat(tags, ',')
        end
        function before(resources) resources:LoadPrefab('car', 'Car', note('one')) end
        function after(resources)
            resources:LoadPrefab('model/car', {'Missing', 'Car'}, note('two'))
        end
        function gone(resources) resources:LoadPrefab('tex/icons', 'Red', note('gone')) end
    )");
    // Native callbacks write into the same Lua list as the script ones, which makes their relative
    // order visible. The tag is captured by value because the callback runs after this function
    // has returned.
    const auto native = [&](const std::string& tag) {
        return [&lua, tag](Ref<engine::AssetBundle> bundle, const LoadedObjects*,
                           const std::string&) {
            lua.doString("seen[#seen + 1] = '" + tag + ":" + (bundle ? "served" : "failed") + "'");
        };
    };
    // Script, native and script requests join one queue for model/car, although the first two use
    // the short name and the third the full one.
    lua.call("before", resources_);
    resources_->LoadPrefab("car", "Car", native("native"));
    lua.call("after", resources_);
    EXPECT_EQ(lua.doString("return left()").at(0).asString(), "one,two") << "held while waiting";
    settle(8);
    EXPECT_EQ(lua.doString("return table.concat(seen, ' ')").at(0).asString(),
              "one:model/car:car native:served two:model/car:none,car");
    EXPECT_EQ(lua.doString("return left()").at(0).asString(), "");

    // With the file gone, the script callback would add "gone:nothing" if it were called. Just the
    // native entry is expected, and left() must then be empty.
    std::filesystem::remove(streamingAssets() / "tex" / "icons");
    lua.doString("seen = {}");
    lua.call("gone", resources_);
    resources_->LoadPrefab("tex/icons", "Red", native("native"));
    settle(6);
    EXPECT_EQ(lua.doString("return table.concat(seen, ' ')").at(0).asString(), "native:failed");
    EXPECT_EQ(lua.doString("return left()").at(0).asString(), "");
}

// A callback may unload bundles while others still wait in the same queue. Those must get an
// answer without a bundle and must not be left open.
TEST_F(ResourceManagerTest, RequestsLeftWhenTheBundleIsUnloadedUnderThemAreAnsweredAsFailed) {
    resources_->LoadPrefab("car", "Car",
                           [this](Ref<engine::AssetBundle> bundle, const LoadedObjects* objects,
                                  const std::string& url) {
                               // Recording comes before the unload, while the bundle and its
                               // objects are still valid to read.
                               record("first")(bundle, objects, url);
                               engine::AssetBundle::unloadAllAssetBundles(false);
                           });
    resources_->LoadPrefab("car", "Car", record("second"));
    settle(6);
    EXPECT_EQ(calls_, (std::vector<std::string>{"first:car", "second:failed"}));
    EXPECT_TRUE(resources_->loadRequests().empty());
}

TEST_F(ResourceManagerTest, TheWritableCopyOfABundleWinsOverThePackage) {
    EXPECT_EQ(BundleUri::GetABFileURI("model/car"), (streamingAssets() / "model/car").string());
    // The file from the first turn stays in place for the second, so this also fixes the order:
    // StreamingAssets in the data folder is preferred to ExAssets, and both to the package.
    for (const char* folder : {"ExAssets", "StreamingAssets"}) {
        writeFile(data() / folder / "model" / "car", "x");
        EXPECT_EQ(BundleUri::GetABFileURI("model/car"), (data() / folder / "model/car").string());
    }
    // A web address passes through unchanged, without a search on disk.
    EXPECT_EQ(BundleUri::GetABFileURI("http://host/a"), "http://host/a");
    // The part before '@' is the bundle, compared in lower case: it finds the model/car written by
    // the loop above, while model/bus exists in neither folder.
    EXPECT_TRUE(BundleUri::HasExABFile("Model/Car@Car", '@', '$'));
    EXPECT_FALSE(BundleUri::HasExABFile("Model/Bus@Bus", '@', '$'));
}

TEST_F(ResourceManagerTest, NamesThatLeaveTheBundleFoldersFindNothing) {
    // A file beside the data folder that a climbing name would reach.
    writeFile(data() / "outside", "x");
    std::filesystem::create_directories(data() / "ExAssets");
    // A real bundle is placed at the target of the third name, so a refusal there cannot be put
    // down to unreadable content.
    std::filesystem::copy_file(streamingAssets() / "model" / "car", data() / "ExAssets" / "car");
    // The second name goes down into model before climbing two levels, so checking just the start
    // of a name for ".." would miss it. The third leaves a bundle folder and enters one again, and
    // is refused too.
    const char* names[] = {"../outside", "model/../../outside", "../ExAssets/car"};
    for (const char* name : names) {
        EXPECT_EQ(BundleUri::GetABFileURI(name), "") << name;
        EXPECT_FALSE(BundleUri::LoadABFromFile(name, false)) << name;
        EXPECT_FALSE(BundleUri::HasExABFile(std::string(name) + "@x", '@', '$')) << name;
    }
    calls_.clear();
    // Unlike the unknown short name "nothing", this one does not throw; the refusal reaches the
    // caller through the callback.
    resources_->LoadPrefab("../ExAssets/car", "Car", record("climb"));
    settle(6);
    EXPECT_EQ(calls_, (std::vector<std::string>{"climb:failed"}));
}

// The new material takes its settings from the base and its texture from the bundle, and stays
// usable after the bundle's count has gone back to 0.
TEST_F(ResourceManagerTest, MaterialsAreMadeOnceAndTheTextureBundleIsReleased) {
    Ref<engine::Material> base = engine::Material::create("UI/Default");
    base->setFloat("_Glow", 2.0f);
    std::vector<Ref<engine::Material>> made;
    auto keep = [&made](Ref<engine::Material> m) { made.push_back(m); };
    resources_->LoadMaterial("Tex/Icons@Icons/Blue", *base, keep);
    settle(6);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0]);
    ASSERT_TRUE(made[0]->texture());
    EXPECT_EQ(made[0]->texture()->width(), 4) << "chosen by name among the bundle's textures";
    EXPECT_EQ(made[0]->getFloat("_Glow"), 2.0f);
    EXPECT_EQ(countOf("tex/icons"), 0) << "released in the callback";

    // No frame runs between this call and the checks, so the callback must come inside the call,
    // unlike a LoadPrefab callback. It hands over the same material object, not an equal copy.
    resources_->LoadMaterial("Tex/Icons@Icons/Blue", *base, keep);
    ASSERT_EQ(made.size(), 2u) << "answered at once from the cache";
    EXPECT_EQ(made[1], made[0]);
    EXPECT_TRUE(resources_->loadRequests().empty());
}

TEST_F(ResourceManagerTest, AMaterialOfAMissingBundleIsNotKeptForThatOrAnyOtherAddress) {
    std::vector<Ref<engine::Material>> made;
    auto keep = [&made](Ref<engine::Material> m) { made.push_back(m); };
    // The third row repeats the first address. Had the failed result been kept, it would be
    // answered within the call and the size check before settle would fail.
    const std::pair<const char*, const char*> cases[] = {
        {"Tex/Gone@Gone/Red", "UI/Default"},
        {"Tex/Lost@Lost/Blue", "UI/Glow"},
        {"Tex/Gone@Gone/Red", "UI/Default"},
    };
    for (const auto& [uri, shader] : cases) {
        Ref<engine::Material> base = engine::Material::create(shader);
        const std::size_t before = made.size();
        resources_->LoadMaterial(uri, *base, keep);
        EXPECT_EQ(made.size(), before) << uri << " is not answered from a cache";
        settle(6);
        ASSERT_EQ(made.size(), before + 1) << uri;
        // A failed bundle still yields a material, with the base's shader and no texture, so
        // callers must test the texture and not the material.
        ASSERT_TRUE(made.back()) << uri;
        EXPECT_EQ(made.back()->shader(), shader) << uri;
        EXPECT_FALSE(made.back()->texture()) << uri;
    }
}

using NoManifestTest = BundleFixture;

// Nothing is built for this fixture, so there is no manifest to read. Startup code waiting for the
// callback still goes on, and has to check assetBundleManifest() for null itself.
TEST_F(NoManifestTest, InitializeAnswersEvenWhenTheManifestIsMissing) {
    engine::log::ScopedCapture log;
    bool answered = false;
    resources_->Initialize("StreamingAssets", [&answered] { answered = true; });
    settle(6);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(resources_->assetBundleManifest());
    EXPECT_TRUE(log->contains("OnLoadAsset--->>>StreamingAssets"));
}

TEST_F(ResourceManagerTest, BuiltInResourcesComeFromThePackageOnce) {
    writeFile(root_ / "package" / "Resources" / "UI" / "Loading.json",
              R"({"objects": [{"name": "Loading"}]})");
    // The name is given without its .json ending, relative to the Resources folder.
    Ref<engine::Object> loading = resources_->Load("UI/Loading");
    ASSERT_TRUE(loading.as<engine::ObjectTemplate>());
    // The second call returns the same object, so a change made through one reference is seen
    // through the other.
    EXPECT_EQ(resources_->Load("UI/Loading"), loading);
    EXPECT_FALSE(resources_->Load("UI/Missing"));
    EXPECT_FALSE(resources_->Load("../package/Resources/UI/Loading"));
    // The file does exist. Joining an absolute path to a folder with std::filesystem gives the
    // absolute path alone, so such names need refusing explicitly.
    writeFile(root_ / "Elsewhere.json", R"({"objects": [{"name": "Elsewhere"}]})");
    EXPECT_FALSE(resources_->Load((root_ / "Elsewhere").string())) << "an absolute path";
}

TEST(BundleUriTest, AddressesSplitIntoBundleAssetAndSubAsset) {
    struct Case {
        const char* uri;
        BundleAssetName full;
    };
    // Everything is lowered. '@' ends the bundle but stays in the asset, which begins after the
    // last slash: "Model/Npc/npc@CarLight" gives "model/npc/npc" and "npc@carlight". '$' splits
    // off the sub-asset. A separator at index 0 does not split, so "@lan" stays whole. A query is
    // cut from the asset of an http address but stays in that of a plain name.
    const Case cases[] = {
        {"Model/Npc/npc@CarLight", {"model/npc/npc", "npc@carlight", ""}},
        {"UI/Icons$Icon_A", {"ui/icons", "icons", "icon_a"}},
        {"UI/Atlas@Frame$Corner", {"ui/atlas", "atlas@frame", "corner"}},
        {"lan", {"lan", "lan", ""}},
        {"@lan", {"@lan", "@lan", ""}},
        {"ui/", {"ui/", "", ""}},
        {"/Root", {"/root", "/root", ""}},
        {"http://h/StreamingAssets/Model/Car?ver=12",
         {"http://h/streamingassets/model/car?ver=12", "car", ""}},
        {"Model/Car?ver=12", {"model/car?ver=12", "car?ver=12", ""}},
    };
    for (const Case& c : cases) {
        const BundleAssetName name = BundleUri::ParseBundleAssetURI(c.uri);
        EXPECT_EQ(name.bundle, c.full.bundle) << c.uri;
        EXPECT_EQ(name.asset, c.full.asset) << c.uri;
        EXPECT_EQ(name.subAsset, c.full.subAsset) << c.uri;
        // The overload with two outputs has no place for a sub-asset and must leave it out, not
        // append it: "UI/Icons$Icon_A" gives "icons".
        std::string bundle, asset;
        BundleUri::ParseBundleAssetURI(c.uri, bundle, asset);
        EXPECT_EQ(bundle, c.full.bundle) << c.uri;
        EXPECT_EQ(asset, c.full.asset) << "without the sub-asset: " << c.uri;
    }
    EXPECT_EQ(BundleUri::GetBundleAssetURI("Model/Car@Car", '@'), "model/car");
    EXPECT_EQ(BundleUri::GetBundleAssetURI("@Car", '@'), "@car");
}

TEST(BundleUriTest, WebAddressesAreKeyedByTheirPathAndVersion) {
    struct Case {
        std::string address, bundle, url;
        uint32_t version;
    };
    // Below a streamingassets folder, in any case of letters, the key is the rest of the path, the
    // same as for a local bundle. Elsewhere the whole address without its query is the key. The
    // url loses the query but keeps its capitals, and without a query the version is 0.
    const Case cases[] = {
        {"http://h/streamingassets/model/car?ver=12", "model/car",
         "http://h/streamingassets/model/car", 12},
        {"http://h/StreamingAssets/ui/a", "ui/a", "http://h/StreamingAssets/ui/a", 0},
        {"http://h/other/ui/a?VER=3", "http://h/other/ui/a", "http://h/other/ui/a", 3},
    };
    for (const Case& c : cases) {
        // Both strings are read and rewritten by the call, so each starts as the full address.
        std::string bundle = c.address, url = c.address;
        uint32_t version = 0;
        ResourceManager::ParseBundleName(true, bundle, version, url);
        EXPECT_EQ(bundle, c.bundle) << c.address;
        EXPECT_EQ(url, c.url) << c.address;
        EXPECT_EQ(version, c.version) << c.address;
    }
}

// The bundle model/car served over loopback HTTP.
class WebBundleTest : public ResourceManagerTest {
protected:
    WebBundleTest() {
        // The handler runs long after this constructor has ended, so it shares ownership of the
        // bytes.
        const auto bytes = std::make_shared<std::string>();
        std::ifstream in(streamingAssets() / "model" / "car", std::ios::binary);
        bytes->assign(std::istreambuf_iterator<char>(in), {});
        // The route is in lower case while address() says StreamingAssets, so the bundle is found
        // just when the request is sent with the folded path.
        server_.Get("/streamingassets/model/car",
                    [this, bytes](const httplib::Request& request, httplib::Response& response) {
                        ++hits_;
                        queries_ += request.params.size();
                        response.set_content(*bytes, "application/octet-stream");
                    });
        // One request per connection makes the server close it afterwards, so no idle connection
        // holds up stopping the server.
        server_.set_keep_alive_max_count(1);
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    // The server must stop before the join, or the join would wait forever. The join must come
    // before the members go, since destroying a joinable std::thread ends the program and the
    // handler uses the counters.
    ~WebBundleTest() override {
        server_.stop();
        thread_.join();
    }

    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/StreamingAssets/model/car?ver=12";
    }
    // Real time passes for the transfer; game time in whole seconds for the polls.
    void waitFor(const std::function<bool()>& done) {
        // Gives up after 200 turns, at least 2 s of real time, without reporting it; the checks
        // that follow in the test must catch a result that never came.
        for (int i = 0; i < 200 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            settle(1, 0.5);
        }
    }

    engine::WebSystem web_{runtime_};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because the handler changes the counters on a server thread while the test reads them
    // on its own.
    std::atomic<int> hits_{0};
    std::atomic<int> queries_{0};
};

TEST_F(WebBundleTest, AVersionedWebBundleIsKeyedByItsPathAndCached) {
    resources_->LoadPrefab(address(), "Car", record("web"));
    waitFor([this] { return !calls_.empty(); });
    EXPECT_EQ(calls_, (std::vector<std::string>{"web:car"}));
    EXPECT_TRUE(isLoaded("model/car"));
    EXPECT_EQ(countOf("model/car"), 1);
    EXPECT_EQ(hits_, 1);
    EXPECT_EQ(queries_, 0) << "fetched without the version query";
    // The cache entry is found by path and version together, so the 12 from the query still
    // matters although it was not sent to the server.
    EXPECT_TRUE(
        resources_->bundleCache().contains("model/car", engine::BundleCache::versionKey(12)));

    // The bundle has to be unloaded first; otherwise the hit count could stay at 1 simply because
    // it was still in memory.
    resources_->UnloadAssetBundle(address(), false);
    EXPECT_FALSE(isLoaded("model/car")) << "released by the address it was loaded by";
    resources_->LoadPrefab(address(), "Car", record("cached"));
    waitFor([this] { return calls_.size() == 2; });
    EXPECT_EQ(calls_.back(), "cached:car");
    EXPECT_EQ(hits_, 1) << "the second load comes from the cache";
}

TEST_F(WebBundleTest, AFailedDownloadIsLoggedAndAnsweredWithNothing) {
    engine::log::ScopedCapture log;
    // The server has no route for model/bus, so httplib answers 404 and the test can look for that
    // number in the log.
    const std::string missing =
        "http://127.0.0.1:" + std::to_string(port_) + "/StreamingAssets/model/bus?ver=3";
    resources_->LoadPrefab(missing, "Bus", record("bus"));
    waitFor([this] { return !calls_.empty(); });
    EXPECT_EQ(calls_, (std::vector<std::string>{"bus:failed"}));
    EXPECT_TRUE(log->contains("OnLoadAsset--->>>model/bus"));
    bool reported = false;
    // Walks the entries instead of using contains, because the level has to match as well as the
    // text.
    for (const auto& entry : log->entries())
        reported |=
            entry.level == engine::log::Level::Info && entry.text.find("404") != std::string::npos;
    EXPECT_TRUE(reported) << "the request's error text is logged";
    EXPECT_FALSE(isLoaded("model/bus"));
}

}  // namespace
}  // namespace city::test
