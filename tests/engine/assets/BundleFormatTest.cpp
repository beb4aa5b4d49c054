/*
 * Pins down the bundle format, a zip whose index.json lists the assets and whose other entries
 * hold their data, and the manifest that records hashes and dependencies between bundles. Bundles
 * are made in memory by BundleWriter, or by ZipWriter where the index has to be broken, and
 * BundleArchive opens those same bytes, so no files are involved. Asset names are lower-cased on
 * writing and found in whatever case they are asked for. Failures come back as an empty or false
 * result with the reason in the caller's error string.
 */
#include "SourceTree.h"

#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/ManifestTable.h"
#include "engine/assets/ZipWriter.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The entry path stays empty, which leaves its choice to the writer. Metadata defaults to an empty
// object, since a default-constructed json value would be null.
AssetEntry asset(std::string name, AssetType type, nlohmann::json meta = nlohmann::json::object()) {
    AssetEntry entry;
    entry.name = std::move(name);
    entry.type = type;
    entry.meta = std::move(meta);
    return entry;
}

// Builds a bundle with one asset of each kind the tests need: a texture kept as PNG, a sprite
// without data that refers to it, and a text. The mixed-case names let the reading tests see the
// lower-casing.
Bytes sampleBundle() {
    BundleWriter writer("UI/Main");
    std::string error;
    EXPECT_TRUE(writer.add(asset("Atlas", AssetType::Texture), test::patternImage(4, 4).encodePng(),
                           &error));
    // The json library reads a list of pairs that each begin with a string as an object, and a
    // list of numbers such as {0, 1} as an array.
    EXPECT_TRUE(writer.add(asset("icon", AssetType::Sprite,
                                 {{"texture", "atlas"}, {"rect", {0, 0, 2, 2}}, {"pivot", {0, 1}}}),
                           {}, &error));
    EXPECT_TRUE(writer.add(asset("Notes", AssetType::TextFile), textBytes("hello"), &error));
    return writer.finish(&error);
}

std::unique_ptr<BundleArchive> openBytes(Bytes bytes, std::string* error) {
    // The archive shares ownership of the buffer, which matters because data() can hand out views
    // into it instead of copies.
    return BundleArchive::open(std::make_shared<const Bytes>(std::move(bytes)), error);
}

TEST(BundleFormat, WrittenBundleReadsBackLowerCased) {
    std::string error;
    auto archive = openBytes(sampleBundle(), &error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->name(), "ui/main");
    ASSERT_EQ(archive->index().assets().size(), 3u);
    const AssetEntry* notes = archive->index().find("NOTES");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->name, "notes");
    EXPECT_EQ(archive->read(*notes, &error), textBytes("hello"));
    const AssetEntry* icon = archive->index().find("Icon");
    ASSERT_TRUE(icon);
    // A sprite is described by metadata alone, so it has no zip entry to read.
    EXPECT_TRUE(icon->entry.empty());
    EXPECT_EQ(icon->meta["texture"], "atlas");
}

TEST(BundleFormat, SameInputGivesSameBytes) {
    const Bytes first = sampleBundle();
    const Bytes second = sampleBundle();
    // Two failed writes would both give empty bytes and compare equal, so emptiness is ruled out
    // first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(BundleFormat, TakenNameIsRefused) {
    BundleWriter writer("b");
    std::string error;
    ASSERT_TRUE(writer.add(asset("a", AssetType::TextFile), textBytes("1"), &error));
    EXPECT_FALSE(writer.add(asset("A", AssetType::TextFile), textBytes("2"), &error));
    EXPECT_NE(error.find("used twice"), std::string::npos) << error;
}

// The zip cuts an entry name at a NUL and refuses other control characters;
// the index holds only UTF-8. Such a name is refused when added, and the rest
// of the bundle is still written and opens.
TEST(BundleFormat, NameThatAZipOrTheIndexCannotHoldIsRefused) {
    // The strings with a NUL are built with an explicit length, since a plain literal would end at
    // the NUL: "data/a\0b" is 5 + 1 + 1 + 1 = 8 characters.
    const struct {
        const char* what;
        std::string name;
        std::string entry;
    } cases[] = {{"NUL in the name", std::string("a\0b", 3), ""},
                 {"NUL in the entry", "c", std::string("data/a\0b", 8)},
                 {"control character", "a\x01", ""},
                 {"invalid UTF-8", "a\xff", ""}};
    for (const auto& c : cases) {
        BundleWriter writer("b");
        std::string error;
        AssetEntry bad = asset(c.name, AssetType::TextFile);
        bad.entry = c.entry;
        EXPECT_FALSE(writer.add(bad, textBytes("1"), &error)) << c.what;
        EXPECT_NE(error.find("printable UTF-8"), std::string::npos) << c.what << ": " << error;
        // The same writer goes on after the refusal. Finding a single asset in the finished bundle
        // shows that the refused one left nothing behind.
        ASSERT_TRUE(writer.add(asset("a", AssetType::TextFile), textBytes("2"), &error));
        auto archive = openBytes(writer.finish(&error), &error);
        ASSERT_TRUE(archive) << c.what << ": " << error;
        EXPECT_EQ(archive->index().assets().size(), 1u) << c.what;
    }
}

// The bundle's name goes into the index, which is JSON: a name that is not
// UTF-8 fails the write with an error instead of throwing out of it.
TEST(BundleFormat, BundleNameThatIsNotUtf8FailsTheWrite) {
    // 0x8b is a UTF-8 continuation byte with no lead byte before it. The constructor and add() let
    // the name through; it is finish() that reports it, with empty bytes as its result.
    BundleWriter writer("ui/\x8bmain");
    std::string error;
    ASSERT_TRUE(writer.add(asset("a", AssetType::TextFile), textBytes("1"), &error));
    EXPECT_TRUE(writer.finish(&error).empty());
    EXPECT_NE(error.find("printable UTF-8"), std::string::npos) << error;
}

TEST(BundleFormat, TruncatedOrEmptyFilesDoNotOpen) {
    const Bytes whole = sampleBundle();
    // A zip is found through its directory at the end of the file, so losing even the last byte
    // must keep it from opening. The cuts run from nothing kept to one byte missing.
    for (size_t keep :
         {size_t(0), size_t(10), whole.size() / 2, whole.size() - 30, whole.size() - 1}) {
        std::string error;
        EXPECT_FALSE(openBytes(Bytes(whole.begin(), whole.begin() + keep), &error)) << keep;
        EXPECT_FALSE(error.empty()) << keep;
    }
}

TEST(BundleFormat, CorruptEntryDataFailsOnReadOnly) {
    Bytes bytes = sampleBundle();
    // The stored PNG begins with its signature; damage a byte inside the image data.
    const Bytes signature = {0x89, 'P', 'N', 'G'};
    // The signature can be found in the bundle only because the PNG is stored as it is, without
    // further compression.
    auto at = std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end());
    ASSERT_NE(at, bytes.end());
    // The offset counts from the start of the PNG, past its 8-byte signature. XOR with a non-zero
    // value always changes the byte, and the zip's CRC covers the entire entry.
    at[20] ^= 0x5a;
    std::string error;
    auto archive = openBytes(bytes, &error);
    ASSERT_TRUE(archive) << error;
    for (bool copy : {true, false}) {
        // Cleared for each pass, or the message from read() could make the check on data() pass.
        error.clear();
        const AssetEntry& atlas = *archive->index().find("atlas");
        // read() and data() return different types, so both are turned into bool to give the
        // conditional one common type.
        EXPECT_FALSE(copy ? static_cast<bool>(archive->read(atlas, &error))
                          : static_cast<bool>(archive->data(atlas, &error)));
        EXPECT_NE(error.find("CRC"), std::string::npos) << error;
    }
    // The damage stays within one entry: the archive opened, and its other data still reads.
    EXPECT_TRUE(archive->data(*archive->index().find("notes"), &error));
}

TEST(BundleFormat, StoredEntriesAreReadInPlaceCompressedOnesCopied) {
    std::string error;
    auto archive = openBytes(sampleBundle(), &error);
    ASSERT_TRUE(archive) << error;
    for (const char* name : {"atlas", "notes"}) {
        const AssetEntry& asset = *archive->index().find(name);
        // data() serves both kinds of entry through bytes(). Its view is set only when the bytes
        // lie unpacked in the archive's own buffer; read() always gives a separate copy to compare
        // with.
        auto data = archive->data(asset, &error);
        ASSERT_TRUE(data) << name << ": " << error;
        const auto copied = archive->read(asset, &error);
        ASSERT_TRUE(copied);
        EXPECT_TRUE(
            std::equal(data->bytes().begin(), data->bytes().end(), copied->begin(), copied->end()))
            << name;
        // PNG is stored, so it needs no copy; the deflated text does.
        EXPECT_EQ(data->view.data() != nullptr, std::string(name) == "atlas") << name;
    }
}

// Writes the zip directly, because BundleWriter makes its own index and could not produce a broken
// one. "data/a" is the one data entry an index can validly point to.
Bytes zipWithIndex(const std::string& index, bool withData = true) {
    ZipWriter zip;
    zip.add("index.json", textBytes(index), true);
    if (withData) zip.add("data/a", textBytes("x"), false);
    std::string error;
    return zip.finish(&error);
}

TEST(BundleFormat, BadIndexIsRejectedWithReason) {
    struct Case {
        const char* index;
        const char* reason;
    };
    // Each index gets far enough to fail at its own check: the sprite without a rect, for
    // instance, comes with a valid texture "t", so that only its two-number rect is left to object
    // to. A format given as the string "1" is refused just like the number 2.
    const std::vector<Case> cases = {
        {"not json", "not a JSON object"},
        {R"({"format": 2, "bundle": "b", "assets": []})", "unsupported format"},
        {R"({"format": "1", "bundle": "b", "assets": []})", "unsupported format"},
        {R"({"format": 1, "assets": []})", "lacks the bundle name"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "a"}]})", "without a name or type"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "a", "type": "mesh", "entry": "data/a"}]})",
         "unknown type"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "a", "type": "text"}]})",
         "has no entry"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "a", "type": "text", "entry": "data/a"},
             {"name": "A", "type": "text", "entry": "data/a"}]})",
         "used twice"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "a", "type": "text", "entry": "data/zz"}]})",
         "missing entry"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "s", "type": "sprite", "texture": "t",
             "rect": [0, 0, 1, 1]}]})",
         "does not hold"},
        {R"({"format": 1, "bundle": "b", "assets": [{"name": "t", "type": "texture", "entry": "data/a"},
             {"name": "s", "type": "sprite", "texture": "t", "rect": [0, 0]}]})",
         "no rect"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(openBytes(zipWithIndex(c.index), &error)) << c.index;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.index << " -> " << error;
    }
    // This zip is well formed but has no index, so the error must name the file that is absent.
    std::string error;
    ZipWriter noIndex;
    noIndex.add("data/a", textBytes("x"), false);
    EXPECT_FALSE(openBytes(noIndex.finish(&error), &error));
    EXPECT_NE(error.find("index.json"), std::string::npos) << error;
}

ManifestTable chain() {
    // ui/main -> ui/common -> base; ui/main -> fonts; fx stands alone
    ManifestTable table;
    table.add({"base", "h0", {}});
    table.add({"fonts", "h1", {}});
    table.add({"ui/common", "h2", {"base"}});
    table.add({"ui/main", "h3", {"ui/common", "fonts"}});
    table.add({"fx", "h4", {}});
    return table;
}

// Direct dependencies keep the order in which the bundle lists them, and the full list follows the
// manifest. ui/main names ui/common before fonts, but the manifest holds base, fonts, ui/common,
// so the full list comes out that way round. An unknown bundle gives empty lists, not an error.
TEST(ManifestTable, DependenciesAtAllLevelsComeInManifestOrder) {
    const ManifestTable table = chain();
    struct Case {
        const char* bundle;
        std::vector<std::string> direct;
        std::vector<std::string> all;
    };
    const std::vector<Case> cases = {
        {"ui/main", {"ui/common", "fonts"}, {"base", "fonts", "ui/common"}},
        {"ui/common", {"base"}, {"base"}},
        {"fx", {}, {}},
        {"unknown", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.directDependencies(c.bundle), c.direct) << c.bundle;
        EXPECT_EQ(table.allDependencies(c.bundle), c.all) << c.bundle;
    }
    // Bundles come back in the order they were added: "fx" stays last although it would sort
    // before "ui/common".
    EXPECT_EQ(table.allBundles(),
              (std::vector<std::string>{"base", "fonts", "ui/common", "ui/main", "fx"}));
    EXPECT_EQ(table.hash("ui/common"), "h2");
    EXPECT_EQ(table.hash("nothing"), "");
}

TEST(ManifestTable, CycleDoesNotListTheBundleItself) {
    ManifestTable table;
    table.add({"a", "", {"b"}});
    table.add({"b", "", {"a"}});
    // Following a leads to b and back to a. The walk has to stop there and leave out the bundle it
    // began with.
    EXPECT_EQ(table.allDependencies("a"), std::vector<std::string>{"b"});
}

TEST(ManifestTable, SerializedFormParsesBackEqual) {
    const ManifestTable table = chain();
    std::string error;
    auto parsed = ManifestTable::parse(table.serialize(), &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->allBundles(), table.allBundles());
    EXPECT_EQ(parsed->directDependencies("ui/main"), table.directDependencies("ui/main"));
    EXPECT_EQ(parsed->hash("fx"), "h4");
    // In order: the top level is not an object, a bundle has no name, a name appears twice, a hash
    // is a number, and a dependency is not a string.
    for (const char* bad :
         {"[]", R"({"bundles": [{"hash": "x"}]})", R"({"bundles": [{"name": "a"}, {"name": "a"}]})",
          R"({"bundles": [{"name": "a", "hash": 5}]})",
          R"({"bundles": [{"name": "a", "dependencies": [1]}]})"}) {
        EXPECT_FALSE(ManifestTable::parse(bad, &error)) << bad;
    }
}

}  // namespace
}  // namespace engine
