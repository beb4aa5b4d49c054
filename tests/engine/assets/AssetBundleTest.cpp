/*
 * Tests asset bundles end to end: sample content is built into bundle files once, then bundles are
 * opened from disk or memory and textures, sprites, sounds, text, materials and templates are
 * loaded from them. Asynchronous loads work on a loading thread, but a request becomes done only
 * when a frame runs on the main thread, so tests wait for the thread and then step the runtime.
 * Other tests damage the data and expect an empty reference and a logged message. A Ref turns
 * empty once its object is destroyed, which is how unloading is observed.
 */
#include "SourceTree.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Material.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextFile.h"
#include "engine/assets/build/BundleBuilder.h"
#include "engine/scene/Component.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

#include <gtest/gtest.h>

#include <thread>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A component with an asset field, for templates that refer to a material.
class SkinHolder : public Component {
public:
    Ref<Material> skin;
};

class LoaderHost : public Component {};

// The path is taken by value because the routine outlives the call that starts it: a reference to
// the caller's temporary string would dangle after the first co_await. `result` must stay valid
// until the routine ends, and it is left untouched if the bundle can't be opened.
Routine loadAtlas(std::string path, Ref<Texture>* result) {
    auto open = AssetBundle::loadFromFileAsync(path);
    co_await open;
    if (!open->assetBundle()) co_return;
    auto load = open->assetBundle()->loadAssetAsync("atlas", AssetType::Texture);
    co_await load;
    *result = load->asset().as<Texture>();
}

// The sample content, built once for the whole suite with the builder.
class AssetBundleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree_ = new test::SourceTree();
        test::writeSampleContent(*tree_);
        const auto result = BundleBuilder::build(tree_->dir(), tree_->out());
        ASSERT_TRUE(result.ok) << result.error;
        // Documents refer to a component type by its registered name, so this has to happen before
        // the panel template is instantiated.
        TypeRegistry::instance()
            .add<SkinHolder>("Holder", "Component")
            .field("skin", &SkinHolder::skin, "Material");
    }
    static void TearDownTestSuite() {
        delete tree_;
        tree_ = nullptr;
    }

    static std::string bundlePath(const std::string& name) {
        return (tree_->out() / name).string();
    }

    // Lets the loading thread finish, then runs one frame.
    void settle() {
        // The order matters: a load still running when the frame starts could miss it, and its
        // request would stay pending after the step.
        assets_.waitForLoads();
        runtime_.step();
    }

    Ref<AssetBundle> open(const std::string& name) {
        Ref<AssetBundle> bundle = AssetBundle::loadFromFile(bundlePath(name));
        EXPECT_TRUE(bundle) << name;
        return bundle;
    }

    // True when a logged line contains `fragment`.
    bool logged(const std::string& fragment) const {
        for (const std::string& line : log_->texts()) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }

    static test::SourceTree* tree_;
    Runtime runtime_;
    // Declared after the runtime it is built on, so it is destroyed first. Both are new for every
    // test, so bundles that a test leaves open don't stay loaded into the next one.
    AssetSystem assets_{runtime_};
    log::ScopedCapture log_;
};

test::SourceTree* AssetBundleTest::tree_ = nullptr;

// waitForLoads() lets the thread finish its work, yet the request isn't done and the bundle isn't
// listed until step() runs. The callback records its own thread to show that completion happens on
// the one that steps the runtime.
TEST_F(AssetBundleTest, AsyncOpenCompletesOnTheMainThreadOnALaterFrame) {
    const auto mainThread = std::this_thread::get_id();
    auto request = AssetBundle::loadFromFileAsync(bundlePath("base"));
    std::thread::id completedOn;
    request->onCompleted([&](PendingOperation&) { completedOn = std::this_thread::get_id(); });
    assets_.waitForLoads();
    EXPECT_FALSE(request->done()) << "finished before any frame ran";
    EXPECT_TRUE(AssetBundle::getAllLoadedAssetBundles().empty());
    runtime_.step();
    ASSERT_TRUE(request->done());
    EXPECT_EQ(completedOn, mainThread);
    Ref<AssetBundle> bundle = request->assetBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "base");
    EXPECT_EQ(AssetBundle::findLoaded("BASE"), bundle);
    EXPECT_EQ(AssetBundle::getAllLoadedAssetBundles(), std::vector<Ref<AssetBundle>>{bundle});
}

TEST_F(AssetBundleTest, SyncOpenListsAssetsCaseInsensitively) {
    Ref<AssetBundle> bundle = open("base");
    EXPECT_EQ(bundle->getAssetNames(),
              (std::vector<std::string>{"atlas", "icon_a", "icon_b", "logo"}));
    EXPECT_TRUE(bundle->contains("ICON_A"));
    EXPECT_FALSE(bundle->contains("icon_c"));
    EXPECT_EQ(bundle->typeOf("Logo"), AssetType::Texture);
}

// A cached asset doesn't shorten the path: the request still needs a frame, so callers see the
// same order of events whether or not the asset was loaded before. The spellings ATLAS and atlas
// also lead to the same object.
TEST_F(AssetBundleTest, AsyncAssetLoadWaitsForTheNextFrameEvenWhenLoaded) {
    Ref<AssetBundle> bundle = open("base");
    Ref<Texture> sync = bundle->loadAsset<Texture>("ATLAS", AssetType::Texture);
    ASSERT_TRUE(sync);
    auto request = bundle->loadAssetAsync("atlas", AssetType::Texture);
    assets_.waitForLoads();
    EXPECT_FALSE(request->done());
    runtime_.step();
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->asset(), Ref<Object>(sync)) << "the same asset twice is the same object";

    const Image expected = test::patternImage(32, 16);
    EXPECT_EQ(sync->width(), 32);
    EXPECT_EQ(sync->height(), 16);
    EXPECT_EQ(sync->pixels(), expected.pixels);
    EXPECT_EQ(sync->name(), "atlas");
}

// Both icons are cut from the 32 by 16 atlas: icon_a covers x 0 to 16 and icon_b x 16 to 32.
// Loading the sprites brings in that texture, and later direct loads return the same object rather
// than a second copy.
TEST_F(AssetBundleTest, LoadAllSpritesSharesOneTexture) {
    Ref<AssetBundle> bundle = open("base");
    auto request = bundle->loadAllAssetsAsync(AssetType::Sprite);
    settle();
    ASSERT_TRUE(request->done());
    ASSERT_EQ(request->allAssets().size(), 2u);
    Ref<Sprite> a = request->allAssets()[0].as<Sprite>();
    Ref<Sprite> b = request->allAssets()[1].as<Sprite>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name(), "icon_a");
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(a->texture(), bundle->loadAsset<Texture>("atlas", AssetType::Texture));
    EXPECT_EQ(a->rect(), glm::vec4(0, 0, 16, 16));
    EXPECT_EQ(b->rect(), glm::vec4(16, 0, 16, 16));
    EXPECT_EQ(a->pivot(), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(b->pivot(), glm::vec2(0.5f, 0.5f));

    auto textures = bundle->loadAllAssets(AssetType::Texture);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], Ref<Object>(a->texture()));
    EXPECT_EQ(textures[1].as<Texture>()->pixel(0, 0), (Texture::Pixel{0, 0, 200, 255}));
}

// A name has to match together with its type: atlas exists as a texture, so asking for it as a
// sprite gives none. A failed request still becomes done, with an empty asset and an empty list,
// so a waiting caller isn't left hanging.
TEST_F(AssetBundleTest, AssetOfAnotherNameOrTypeLoadsAsNone) {
    Ref<AssetBundle> bundle = open("base");
    struct Case {
        const char* name;
        AssetType type;
    };
    for (const Case& c : {Case{"atlas", AssetType::Sprite}, Case{"nothing", AssetType::Texture},
                          Case{"icon_a", AssetType::Texture}}) {
        EXPECT_FALSE(bundle->loadAsset(c.name, c.type)) << c.name;
        auto request = bundle->loadAssetAsync(c.name, c.type);
        settle();
        ASSERT_TRUE(request->done()) << c.name;
        EXPECT_FALSE(request->asset()) << c.name;
        EXPECT_TRUE(request->allAssets().empty()) << c.name;
    }
}

TEST_F(AssetBundleTest, AudioTextAndMaterialAssets) {
    Ref<AssetBundle> base = open("base");
    Ref<AssetBundle> fx = open("fx");
    Ref<AssetBundle> common = open("ui/common");

    auto click = fx->loadAsset<SoundClip>("click", AssetType::SoundClip);
    ASSERT_TRUE(click);
    EXPECT_EQ(click->channels(), 2);
    EXPECT_EQ(click->sampleRate(), 8000);
    EXPECT_EQ(click->samplesPerChannel(), 800u);
    EXPECT_DOUBLE_EQ(click->seconds(), 0.1);
    auto theme = fx->loadAsset<SoundClip>("theme", AssetType::SoundClip);
    ASSERT_TRUE(theme);
    EXPECT_NEAR(theme->seconds(), 0.5, 0.01);

    auto lang = common->loadAsset<TextFile>("lang", AssetType::TextFile);
    ASSERT_TRUE(lang);
    EXPECT_EQ(lang->text(), "hello, world");

    auto button = common->loadAsset<Material>("button", AssetType::Material);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->shader(), "UI/Default");
    EXPECT_EQ(button->drawOrder(), 3000);
    EXPECT_EQ(button->color(), glm::vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(button->getFloat("_Glow"), 2.0f);
    // The material in ui/common uses a texture from base, so base must be open before the material
    // is loaded. The reference then leads to base's own atlas object.
    EXPECT_EQ(button->texture(), base->loadAsset<Texture>("atlas", AssetType::Texture));
}

// ui/main names fx and ui/common directly; the full list adds base, which it reaches through
// another bundle. The bundle itself isn't in its own list.
TEST_F(AssetBundleTest, ManifestGivesDependenciesAtAllLevels) {
    Ref<AssetBundle> bundle = open("StreamingAssets");
    auto manifest = bundle->loadAsset<BundleManifest>("AssetBundleManifest", AssetType::Manifest);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->getBundles(),
              (std::vector<std::string>{"base", "fx", "ui/common", "ui/main"}));
    EXPECT_EQ(manifest->getDirectDependencies("ui/main"),
              (std::vector<std::string>{"fx", "ui/common"}));
    EXPECT_EQ(manifest->getDependencies("ui/main"),
              (std::vector<std::string>{"base", "fx", "ui/common"}));
    EXPECT_TRUE(manifest->getDependencies("base").empty());
    EXPECT_EQ(manifest->getHash("fx").size(), 32u);
    EXPECT_EQ(manifest->getHash("missing"), "");
}

// References take the form bundle@asset, are matched without regard to case and are looked up
// among the bundles open at that moment. Opening ui/main doesn't open the bundles it depends on,
// so the test opens base and ui/common itself and leaves out fx.
TEST_F(AssetBundleTest, TemplateResolvesAssetReferencesAgainstLoadedBundles) {
    // Dropping the returned Ref doesn't close the bundle; it stays loaded until it is unloaded or
    // the asset system ends.
    open("base");
    Ref<AssetBundle> common = open("ui/common");
    Ref<AssetBundle> main = open("ui/main");
    auto panel = main->loadAsset<ObjectTemplate>("panel", AssetType::ObjectTemplate);
    ASSERT_TRUE(panel);
    SceneObject* instance = panel->instantiate();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->name(), "Panel");
    auto* holder = instance->getComponent<SkinHolder>();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->skin, common->loadAsset<Material>("button", AssetType::Material));
    EXPECT_EQ(AssetSystem::resolve("UI/Common@LANG", ""),
              common->loadAsset("lang", AssetType::TextFile));
    EXPECT_FALSE(AssetSystem::resolve("fx@click", "SoundClip")) << "fx is not loaded";
}

// unload(false) closes the bundle but leaves its loaded assets usable, while unload(true) destroys
// them, the sprite's texture included. In both cases the Ref to the bundle itself turns empty.
TEST_F(AssetBundleTest, UnloadKeepsOrDestroysLoadedAssets) {
    for (bool destroyAssets : {false, true}) {
        Ref<AssetBundle> bundle = open("base");
        Ref<Sprite> sprite = bundle->loadAsset<Sprite>("icon_a", AssetType::Sprite);
        Ref<Texture> texture = sprite->texture();
        ASSERT_TRUE(sprite && texture);
        bundle->unload(destroyAssets);
        EXPECT_FALSE(bundle) << destroyAssets;
        EXPECT_TRUE(AssetBundle::getAllLoadedAssetBundles().empty());
        EXPECT_EQ(static_cast<bool>(sprite), !destroyAssets);
        EXPECT_EQ(static_cast<bool>(texture), !destroyAssets);
        if (!destroyAssets) {
            EXPECT_EQ(texture->width(), 32);
        }

        // Reopened, the bundle makes new objects.
        Ref<AssetBundle> again = open("base");
        Ref<Texture> fresh = again->loadAsset<Texture>("atlas", AssetType::Texture);
        EXPECT_TRUE(fresh);
        // In the keeping pass the old texture is still alive here, so two separate atlas objects
        // exist: a reopened bundle doesn't take back assets that an earlier opening left behind.
        EXPECT_NE(fresh, texture);
        // Needed for the next pass, because a bundle that is still loaded can't be opened a second
        // time.
        again->unload(true);
    }
}

TEST_F(AssetBundleTest, UnloadAllUnloadsEveryBundle) {
    Ref<Texture> texture = open("base")->loadAsset<Texture>("logo", AssetType::Texture);
    open("fx");
    ASSERT_EQ(AssetBundle::getAllLoadedAssetBundles().size(), 2u);
    AssetBundle::unloadAllAssetBundles(true);
    EXPECT_TRUE(AssetBundle::getAllLoadedAssetBundles().empty());
    EXPECT_FALSE(texture);
}

// The unload comes between request and completion. The request still finishes on the next frame,
// but without an asset, so being done doesn't mean that something was loaded.
TEST_F(AssetBundleTest, UnloadDuringAnAsyncLoadGivesNone) {
    Ref<AssetBundle> bundle = open("base");
    auto request = bundle->loadAssetAsync("atlas", AssetType::Texture);
    bundle->unload(true);
    settle();
    ASSERT_TRUE(request->done());
    EXPECT_FALSE(request->asset());
}

TEST_F(AssetBundleTest, SecondOpenOfALoadedBundleFails) {
    Ref<AssetBundle> first = open("base");
    EXPECT_FALSE(AssetBundle::loadFromFile(bundlePath("base")));
    EXPECT_TRUE(logged("bundle 'base' is loaded already"));
    EXPECT_TRUE(first);
}

TEST_F(AssetBundleTest, OpenFromMemorySyncAndAsync) {
    const auto bytes = test::readBytes(bundlePath("fx"));
    Ref<AssetBundle> sync = AssetBundle::loadFromMemory(bytes);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->name(), "fx");
    // A bundle opened from memory is known by the name its bytes carry, so this copy has to go
    // before the same bytes can be opened again.
    sync->unload(true);
    auto request = AssetBundle::loadFromMemoryAsync(bytes);
    settle();
    ASSERT_TRUE(request->done());
    ASSERT_TRUE(request->assetBundle());
    EXPECT_TRUE(request->assetBundle()->loadAsset("click", AssetType::SoundClip));
}

TEST_F(AssetBundleTest, BrokenFilesGiveNoneAndALoggedError) {
    test::TempDir dir;
    const auto whole = test::readBytes(bundlePath("base"));
    test::writeBytes(dir / "truncated",
                     std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    test::writeBytes(dir / "garbage", std::vector<uint8_t>(300, 0x42));
    test::writeText(dir / "empty", "");
    auto corrupt = whole;
    corrupt[corrupt.size() - 10] ^= 0xff;  // inside the end of the central directory
    test::writeBytes(dir / "corrupt", corrupt);
    for (const char* name : {"missing", "truncated", "garbage", "empty", "corrupt"}) {
        for (bool async : {false, true}) {
            // The sync and async passes expect the same message for the same path, so without
            // clearing, a line from the first would satisfy the check in the second.
            log_->clear();
            const std::string path = (dir / name).string();
            Ref<AssetBundle> bundle;
            if (async) {
                auto request = AssetBundle::loadFromFileAsync(path);
                settle();
                ASSERT_TRUE(request->done()) << name;
                bundle = request->assetBundle();
            } else {
                bundle = AssetBundle::loadFromFile(path);
            }
            EXPECT_FALSE(bundle) << name << (async ? " async" : " sync");
            EXPECT_TRUE(logged("AssetBundle: cannot open " + path)) << name;
            EXPECT_TRUE(AssetBundle::getAllLoadedAssetBundles().empty()) << name;
        }
    }
}

// Every single-byte corruption of a real bundle either fails to open or
// loads each asset as a whole object or none: never a crash, never half a bundle.
TEST_F(AssetBundleTest, DamagedBytesNeverCrashOrHalfLoad) {
    log::setConsole(false);
    const auto whole = test::readBytes(bundlePath("base"));
    int rejected = 0, opened = 0;
    for (size_t i = 0; i < 400; ++i) {
        auto bytes = whole;
        // The mask runs from 1 to 255 and is never 0, so the chosen byte really changes: i = 254
        // gives 255, and i = 255 starts again at 1. The index steps by 7919 and wraps at the end
        // of the data, which spreads the 400 trials over the bundle.
        bytes[(i * 7919) % bytes.size()] ^= static_cast<uint8_t>(i % 255 + 1);
        Ref<AssetBundle> bundle = AssetBundle::loadFromMemory(bytes);
        if (!bundle) {
            ++rejected;
            EXPECT_TRUE(AssetBundle::getAllLoadedAssetBundles().empty());
            continue;
        }
        ++opened;
        EXPECT_EQ(bundle->getAssetNames().size(), 4u) << "an opened bundle has its whole index";
        for (const Ref<Object>& sprite : bundle->loadAllAssets(AssetType::Sprite)) {
            // A sprite may fail to load and be absent from the list, but one that is listed must
            // have its texture.
            ASSERT_TRUE(sprite.as<Sprite>()->texture());
        }
        for (const Ref<Object>& texture : bundle->loadAllAssets(AssetType::Texture)) {
            const auto* t = texture.as<Texture>().get();
            EXPECT_EQ(t->pixels().size(), static_cast<size_t>(t->width()) * t->height() * 4);
        }
        bundle->unload(true);
    }
    log::setConsole(true);
    EXPECT_GT(rejected, 0);
    EXPECT_GT(opened, 0);
}

// The writer accepts entries without decoding them, so bad content can be packed and shows up on
// loading. A failure stays with its own asset: the bundle opens, and notes still loads beside the
// broken entries.
TEST_F(AssetBundleTest, EntryThatDoesNotDecodeLoadsAsNone) {
    BundleWriter writer("broken");
    std::string error;
    AssetEntry bad{"bad", AssetType::Texture, "", nlohmann::json::object()};
    AssetEntry notes{"notes", AssetType::TextFile, "", nlohmann::json::object()};
    AssetEntry song{"song", AssetType::SoundClip, "", nlohmann::json::object()};
    ASSERT_TRUE(writer.add(bad, {1, 2, 3, 4}, &error));
    ASSERT_TRUE(writer.add(notes, {'o', 'k'}, &error));
    ASSERT_TRUE(writer.add(song, {'R', 'I', 'F', 'F'}, &error));
    AssetEntry tile{"tile", AssetType::Texture, "", nlohmann::json::object()};
    // The tile is 4 by 4, and a rect at 2, 2 of size 4, 4 would reach to 6, outside it.
    AssetEntry wide{"wide", AssetType::Sprite, "",
                    nlohmann::json{{"texture", "tile"}, {"rect", {2, 2, 4, 4}}}};
    ASSERT_TRUE(writer.add(tile, test::patternImage(4, 4).encodePng(), &error));
    ASSERT_TRUE(writer.add(wide, {}, &error));
    Ref<AssetBundle> bundle = AssetBundle::loadFromMemory(writer.finish(&error));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->loadAsset("wide", AssetType::Sprite));
    EXPECT_TRUE(logged("AssetBundle 'broken': sprite 'wide' lies outside its texture 'tile'"));
    EXPECT_FALSE(bundle->loadAsset("bad", AssetType::Texture));
    EXPECT_TRUE(logged("AssetBundle 'broken': asset 'bad' does not decode"));
    auto request = bundle->loadAssetAsync("song", AssetType::SoundClip);
    settle();
    EXPECT_FALSE(request->asset());
    EXPECT_TRUE(logged("asset 'song' does not decode"));
    EXPECT_EQ(bundle->loadAsset<TextFile>("notes", AssetType::TextFile)->text(), "ok");
}

// Two loads run one after the other: the first settle() finishes the open, and only then can the
// resumed routine request the texture. The loop allows up to four more frames and stops as soon as
// the atlas arrives.
TEST_F(AssetBundleTest, RoutineAwaitsOpenAndLoad) {
    Ref<Texture> atlas;
    SceneObject::create("loader").addComponent<LoaderHost>().startRoutine(
        loadAtlas(bundlePath("base"), &atlas));
    settle();
    EXPECT_FALSE(atlas) << "the load starts only once the open is seen";
    for (int frame = 0; frame < 4 && !atlas; ++frame)
        settle();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width(), 32);
}

// A material whose texture can't be found still loads, just without a texture, whereas fields of
// the wrong type, such as text for drawOrder, make the whole load fail.
TEST_F(AssetBundleTest, BadTemplateAndUnresolvedMaterialTexture) {
    BundleWriter writer("odd");
    std::string error;
    const std::string doc = R"({"objects": 5})";
    const std::string material = R"({"shader": "S", "textures": {"_MainTex": "elsewhere@tex"}})";
    ASSERT_TRUE(writer.add({"doc", AssetType::ObjectTemplate, "", nlohmann::json::object()},
                           {doc.begin(), doc.end()}, &error));
    ASSERT_TRUE(writer.add({"mat", AssetType::Material, "", nlohmann::json::object()},
                           {material.begin(), material.end()}, &error));
    const std::string badQueue = R"({"shader": "S", "drawOrder": "high", "colors": 5})";
    ASSERT_TRUE(writer.add({"queue", AssetType::Material, "", nlohmann::json::object()},
                           {badQueue.begin(), badQueue.end()}, &error));
    Ref<AssetBundle> bundle = AssetBundle::loadFromMemory(writer.finish(&error));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->loadAsset("doc", AssetType::ObjectTemplate));
    EXPECT_TRUE(logged("AssetBundle 'odd': template 'doc' is not a valid document"));
    auto mat = bundle->loadAsset<Material>("mat", AssetType::Material);
    ASSERT_TRUE(mat);
    EXPECT_FALSE(mat->texture());
    EXPECT_TRUE(logged("material 'mat' texture _MainTex: 'elsewhere@tex' is not loaded"));
    EXPECT_FALSE(bundle->loadAsset("queue", AssetType::Material));
    EXPECT_TRUE(logged("AssetBundle 'odd': asset 'queue' is malformed"));
    const size_t owned = AssetStore::instance().size();
    EXPECT_FALSE(bundle->loadAsset("queue", AssetType::Material));
    EXPECT_EQ(AssetStore::instance().size(), owned) << "a failed load leaves no object behind";
}

// Uses plain TEST because the asset system has to end inside the test body, at the close of the
// inner scope. The two Refs are declared outside that scope to be checked afterwards; they don't
// keep their objects alive.
TEST(AssetSystemLifetime, EndingTheSystemFreesEveryBundleAndAsset) {
    test::SourceTree tree;
    test::writeSampleContent(tree);
    ASSERT_TRUE(BundleBuilder::build(tree.dir(), tree.out()).ok);
    Ref<Texture> texture;
    Ref<AssetBundle> bundle;
    {
        Runtime runtime;
        AssetSystem assets(runtime);
        bundle = AssetBundle::loadFromFile((tree.out() / "base").string());
        texture = bundle->loadAsset<Texture>("atlas", AssetType::Texture);
        ASSERT_TRUE(texture);
        bundle->loadAssetAsync("logo", AssetType::Texture);  // still in flight at the end
        EXPECT_GT(AssetStore::instance().size(), 0u);
    }
    EXPECT_FALSE(bundle);
    EXPECT_FALSE(texture);
    EXPECT_EQ(AssetStore::instance().size(), 0u);
    EXPECT_TRUE(AssetBundle::getAllLoadedAssetBundles().empty());
}

}  // namespace
}  // namespace engine
