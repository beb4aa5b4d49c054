/*
 * Exercises textures, text files, materials and the on-disk bundle cache directly, without opening
 * a bundle. Textures, text files and materials come from static factories and are held through Ref
 * handles; a handle reads as null once destroy() has run on its object, which the tests use both
 * to check lifetime and to clean up. Log checks open a ScopedCapture before the call that should
 * log. Cache checks work in a TempDir and look at the folder itself as well as at the cache's
 * answers.
 */
#include "SourceTree.h"

#include "engine/assets/BundleCache.h"
#include "engine/assets/Material.h"
#include "engine/assets/TextFile.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(Texture, LoadsFromBytesAndEncodesBack) {
    const Image picture = test::patternImage(5, 3, 9);
    Ref<Texture> texture = Texture::fromBytes(picture.encodePng(), "pic");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 5);
    EXPECT_EQ(texture->height(), 3);
    // A 5 by 3 picture has its last pixel at (4, 2), so this reads the far corner, and x = 5 is
    // the first column outside. Swapped width and height would show up here.
    EXPECT_EQ(texture->pixel(4, 2), (Texture::Pixel{28, 26, 9, 249}));
    EXPECT_EQ(texture->pixel(5, 0), (Texture::Pixel{0, 0, 0, 0})) << "outside reads transparent";
    texture->setPixel(0, 0, {1, 2, 3, 4});
    const auto decoded = Image::decode(texture->encodeToPng());
    ASSERT_TRUE(decoded);
    // The pixel changed at (0, 0) must come back too, so encodeToPng has to work from the current
    // pixels and not from the bytes first loaded.
    EXPECT_EQ(decoded->pixels, texture->pixels());
    destroy(*texture);
    EXPECT_FALSE(texture);
}

TEST(Texture, FailedLoadKeepsTheOldPicture) {
    log::ScopedCapture capture;
    Ref<Texture> texture = Texture::create(2, 2, "blank");
    // 2 by 2 pixels at four bytes each make 16.
    EXPECT_EQ(texture->pixels().size(), 16u);
    EXPECT_EQ(texture->pixel(1, 1), (Texture::Pixel{0, 0, 0, 0}));
    const std::vector<uint8_t> junk = {'n', 'o', 'p', 'e'};
    // A refused load leaves the texture usable at its old size, while fromBytes has no earlier
    // picture to fall back on and hands back a null Ref.
    EXPECT_FALSE(texture->loadImage(junk));
    EXPECT_EQ(texture->width(), 2);
    EXPECT_FALSE(Texture::fromBytes(junk));
    // The capture spans both failed loads above, so a second line with this text would fail the
    // test.
    EXPECT_EQ(capture->count("Texture: image data does not decode: unknown image type"), 1u);
    EXPECT_TRUE(texture->loadImage(test::patternImage(7, 1).encodePng()));
    EXPECT_EQ(texture->width(), 7);
    EXPECT_EQ(texture->height(), 1);
    destroy(*texture);
}

TEST(TextFile, TextSkipsAByteOrderMark) {
    Ref<TextFile> plain = TextFile::create({'a', 'b'});
    // EF BB BF is the UTF-8 byte order mark. text() leaves it out, but bytes() still counts it: 3
    // + 2 = 5.
    Ref<TextFile> marked = TextFile::create({0xEF, 0xBB, 0xBF, 'a', 'b'});
    EXPECT_EQ(plain->text(), "ab");
    EXPECT_EQ(marked->text(), "ab");
    EXPECT_EQ(marked->bytes().size(), 5u);
    destroy(*plain);
    destroy(*marked);
}

TEST(Material, InstancesAreIndependent) {
    Ref<Texture> texture = Texture::create(1, 1);
    Ref<Material> source = Material::create("UI/Default", "skin");
    EXPECT_EQ(source->color(), glm::vec4(1.0f)) << "white until set";
    EXPECT_EQ(source->drawOrder(), Material::kDefaultRenderQueue);
    source->setColor({0.1f, 0.2f, 0.3f, 1});
    source->setFloat("_Glow", 3);
    source->setVector("_Offset", {1, 2, 3, 4});
    source->setTexture(texture);
    source->setDrawOrder(3100);

    Ref<Material> copy = Material::instantiate(*source);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->shader(), "UI/Default");
    EXPECT_EQ(copy->name(), "skin");
    EXPECT_EQ(copy->color(), source->color());
    EXPECT_EQ(copy->getVector("_Offset"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(copy->texture(), texture);
    EXPECT_EQ(copy->drawOrder(), 3100);
    // If both materials shared one property table, these writes would show in source. The texture
    // is different: both refer to the same one.
    copy->setFloat("_Glow", 9);
    copy->setColor({0, 0, 0, 0});
    EXPECT_EQ(source->getFloat("_Glow"), 3.0f);
    EXPECT_EQ(source->color(), glm::vec4(0.1f, 0.2f, 0.3f, 1));

    Ref<Material> other = Material::create("Sprites/Default");
    other->setFloat("_Old", 1);
    // The copy replaces the property set instead of merging into it: "_Old", which source lacks,
    // is gone afterwards, and the draw order comes along.
    other->copyPropertiesFromMaterial(*source);
    EXPECT_EQ(other->shader(), "Sprites/Default") << "the shader is not a property";
    EXPECT_FALSE(other->hasProperty("_Old"));
    EXPECT_TRUE(other->hasProperty("_Glow"));
    EXPECT_EQ(other->drawOrder(), 3100);
    // The texture goes first, while the materials still refer to it, because the check is on what
    // they read afterwards.
    destroy(*texture);
    EXPECT_FALSE(copy->texture()) << "a destroyed texture reads null through the material";
    for (Ref<Material> material : {source, copy, other})
        destroy(*material);
    EXPECT_FALSE(source);
}

// However the main colour is written, color() and the "_Color" property
// read the same, and a material without one is white and lists none.
TEST(Material, TheMainColourIsTheColorProperty) {
    Ref<Material> tinted = Material::create("UI/Default");
    tinted->setColor(Material::kColor, {0, 0, 1, 1});
    Ref<Material> plain = Material::create("UI/Default");
    plain->setColor("_Tint", {0, 1, 0, 1});
    Ref<Material> m = Material::create("UI/Default");
    struct Step {
        const char* what;
        std::function<void()> apply;
        std::optional<glm::vec4> main;  // none: no "_Color" at all
    };
    // The steps run in order on the same material, so each expectation builds on the steps before
    // it: "other property" still expects the (0, 1, 0, 0.5) set by name, and "copied without one"
    // has a main colour to lose.
    const Step steps[] = {
        {"new", [] {}, std::nullopt},
        {"setColor",
         [&] {
             m->setColor({1, 0, 0, 1});
         },
         glm::vec4(1, 0, 0, 1)},
        {"by name",
         [&] {
             m->setColor(Material::kColor, {0, 1, 0, 0.5f});
         },
         glm::vec4(0, 1, 0, 0.5f)},
        {"other property",
         [&] {
             m->setColor("_Tint", {1, 1, 0, 1});
         },
         glm::vec4(0, 1, 0, 0.5f)},
        {"copied without one", [&] { m->copyPropertiesFromMaterial(*plain); }, std::nullopt},
        {"set after the copy",
         [&] {
             m->setColor({0.5f, 0.5f, 0.5f, 1});
         },
         glm::vec4(0.5f, 0.5f, 0.5f, 1)},
        {"copied with one", [&] { m->copyPropertiesFromMaterial(*tinted); }, glm::vec4(0, 0, 1, 1)},
        {"set after that copy",
         [&] {
             m->setColor({0, 0, 0, 0});
         },
         glm::vec4(0, 0, 0, 0)},
    };
    for (const Step& step : steps) {
        step.apply();
        // Where no main colour is set, color() must answer white while colors() lists no entry, so
        // the default is supplied on reading and not stored.
        EXPECT_EQ(m->color(), step.main.value_or(glm::vec4(1.0f))) << step.what;
        EXPECT_EQ(m->getColor(Material::kColor), m->color()) << step.what;
        EXPECT_EQ(m->colors().count(Material::kColor), step.main ? 1u : 0u) << step.what;
    }
    EXPECT_EQ(tinted->color(), glm::vec4(0, 0, 1, 1)) << "the copy's source stays as it was";
    EXPECT_FALSE(plain->hasProperty(Material::kColor));
    for (Ref<Material> material : {tinted, plain, m})
        destroy(*material);
}

TEST(BundleCache, StoresByNameAndKeyAndDropsOlderKeys) {
    test::TempDir dir;
    BundleCache cache(dir / "cache");
    const std::vector<uint8_t> v1 = {1, 2, 3}, v2 = {4, 5};
    EXPECT_FALSE(cache.contains("UI/Main", BundleCache::versionKey(1)));
    EXPECT_FALSE(cache.load("ui/main", BundleCache::versionKey(1)));
    ASSERT_TRUE(cache.store("UI/Main", BundleCache::versionKey(1), v1));
    EXPECT_TRUE(cache.contains("ui/main", "v1")) << "names are case-insensitive";
    EXPECT_EQ(cache.load("ui/main", "v1"), v1);
    ASSERT_TRUE(cache.store("ui/main", "0f3a", v2));
    EXPECT_FALSE(cache.contains("ui/main", "v1")) << "a newer key replaces the old file";
    EXPECT_EQ(cache.load("ui/main", "0f3a"), v2);
    // This is what "ui/main" would turn into if only the slash were escaped. If both names led to
    // one folder, this store would drop 0f3a as an older key and the next load would fail.
    ASSERT_TRUE(cache.store("ui%2fmain", "v1", v1));
    EXPECT_EQ(cache.load("ui/main", "0f3a"), v2) << "escaped names never collide";

    // Two files should remain: 0f3a of "ui/main" and v1 of "ui%2fmain". A name with ".partial"
    // would be a temporary file left behind.
    size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir / "cache")) {
        if (item.is_regular_file()) {
            ++files;
            EXPECT_EQ(item.path().filename().string().find(".partial"), std::string::npos);
            // With position 0, rfind can match only at the very start, which makes this a prefix
            // test.
            EXPECT_TRUE(item.path().string().rfind((dir / "cache").string(), 0) == 0);
        }
    }
    EXPECT_EQ(files, 2u);
    cache.remove("UI/MAIN");
    EXPECT_FALSE(cache.contains("ui/main", "0f3a"));
    EXPECT_TRUE(cache.contains("ui%2fmain", "v1"));
    // Name and key both try to climb out. An entry lies at cache/name/key, so two parents up from
    // it must be the cache folder again.
    EXPECT_TRUE(cache.store("../escape", "..", v1));
    EXPECT_FALSE(fs::exists(dir / "escape"));
    EXPECT_EQ(cache.pathOf("../escape", "..").parent_path().parent_path(), dir / "cache");
}

TEST(BundleCache, AnEntryWithoutNameOrKeyIsRefusedAndTouchesNothing) {
    test::TempDir dir;
    BundleCache cache(dir / "cache");
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ASSERT_TRUE(cache.store("ui/main", "v1", bytes));
    log::ScopedCapture capture;
    EXPECT_FALSE(cache.store("", "v3", bytes));
    EXPECT_FALSE(cache.store("ui/other", "", bytes));
    EXPECT_EQ(capture->count("BundleCache: cannot store bundle 'ui/other' under key '': both must "
                             "be named"),
              1u);
    EXPECT_FALSE(cache.contains("", "v3"));
    EXPECT_FALSE(cache.contains("ui/other", ""));
    // The key only serves to form a path here; its parent is the folder that belongs to the name.
    EXPECT_FALSE(fs::exists(cache.pathOf("ui/other", "v1").parent_path())) << "no empty folder";
    // An empty name joined to the cache folder gives the cache folder itself, so an unchecked
    // removal would take the other entries with it.
    cache.remove("");
    EXPECT_EQ(cache.load("ui/main", "v1"), bytes) << "an empty name is not the whole cache";
}

TEST(BundleCache, AFailedStoreLogsItsOwnReason) {
    test::TempDir dir;
    BundleCache cache(dir / "cache");
    // A folder in the entry's place that rename cannot replace.
    fs::create_directories(cache.pathOf("ui/main", "v1") / "inside");
    log::ScopedCapture capture;
    EXPECT_FALSE(cache.store("ui/main", "v1", {1, 2, 3}));
    ASSERT_EQ(capture->texts().size(), 1u);
    const std::string text = capture->texts().front();
    EXPECT_TRUE(
        text.starts_with("BundleCache: cannot store " + cache.pathOf("ui/main", "v1").string()))
        << text;
    // "Success" is glibc's text for error code 0, so a message ending in it would have lost the
    // real reason before it was written.
    EXPECT_FALSE(text.ends_with(": Success")) << text;
    size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir / "cache"))
        files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u) << "the temporary file is gone";
}

}  // namespace
}  // namespace engine
