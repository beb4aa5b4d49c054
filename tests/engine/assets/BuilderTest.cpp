/*
 * Checks the bundle builder both through its C++ call and through the command-line tool run as a
 * separate process. A typical test fills a SourceTree with sources and a plan, builds from its
 * dir() into its out(), then reads the result back through BundleArchive and ManifestTable or
 * compares raw files. Tool tests judge the exit status, 0 for success, 1 for a job that failed and
 * 2 for a wrong command line, together with the printed text. Failed builds are also checked for
 * leftovers in the output folder.
 */
#include "SourceTree.h"

#include "engine/assets/BundleArchive.h"
#include "engine/assets/ManifestTable.h"
#include "engine/assets/build/BundleBuilder.h"

#include <gtest/gtest.h>

#include "support/RunBinary.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using CommandResult = ::test::BinaryRun;

// Runs the built tool with stdout and stderr together.
CommandResult runTool(const std::string& arguments) {
    // The arguments are appended as written, without quoting, so the caller passes them already
    // separated by spaces.
    return ::test::runBinary(std::string(CITY_BUILD_DIR) +
                             "/tools/cityclient-bundle/cityclient-bundle " + arguments);
}

// Maps each file's path relative to dir to its bytes, so trees under different roots compare equal
// when their contents match. The map sorts its keys, which hides the unspecified order of the
// directory walk.
std::map<std::string, std::vector<uint8_t>> readTree(const fs::path& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        if (item.is_regular_file())
            files[fs::relative(item.path(), dir).string()] = test::readBytes(item.path());
    }
    return files;
}

// Opens the "StreamingAssets" bundle in the output folder and parses the manifest asset inside it.
// The gtest ASSERT macros return void and cannot be used in a function with a result, so a failed
// open or parse is recorded with EXPECT and answered with an empty table.
ManifestTable readManifest(const fs::path& out) {
    std::string error;
    auto archive = BundleArchive::openFile((out / "StreamingAssets").string(), &error);
    EXPECT_TRUE(archive) << error;
    if (!archive) return {};
    const AssetEntry* entry = archive->index().find("AssetBundleManifest");
    EXPECT_TRUE(entry);
    EXPECT_EQ(entry->type, AssetType::Manifest);
    auto bytes = archive->read(*entry, &error);
    auto table = ManifestTable::parse(std::string(bytes->begin(), bytes->end()), &error);
    EXPECT_TRUE(table) << error;
    return table ? *table : ManifestTable{};
}

TEST(BundleBuilder, WritesBundlesAndManifestWithFoundDependencies) {
    test::SourceTree tree;
    test::writeSampleContent(tree);
    const auto result = BundleBuilder::build(tree.dir(), tree.out());
    ASSERT_TRUE(result.ok) << result.error;
    // The manifest bundle is written last, after the bundles it describes, and does not list
    // itself among them below.
    EXPECT_EQ(result.written,
              (std::vector<std::string>{"base", "fx", "ui/common", "ui/main", "StreamingAssets"}));

    const ManifestTable manifest = readManifest(tree.out());
    EXPECT_EQ(manifest.allBundles(),
              (std::vector<std::string>{"base", "fx", "ui/common", "ui/main"}));
    EXPECT_EQ(manifest.directDependencies("ui/common"), std::vector<std::string>{"base"});
    // "base" is missing here because ui/main reaches it only through ui/common; allDependencies
    // follows that step and adds it.
    EXPECT_EQ(manifest.directDependencies("ui/main"),
              (std::vector<std::string>{"fx", "ui/common"}));
    EXPECT_EQ(manifest.allDependencies("ui/main"),
              (std::vector<std::string>{"base", "fx", "ui/common"}));
    EXPECT_EQ(manifest.hash("base").size(), 32u);
    EXPECT_NE(manifest.hash("base"), manifest.hash("fx"));

    std::string error;
    auto base = BundleArchive::openFile((tree.out() / "base").string(), &error);
    ASSERT_TRUE(base) << error;
    std::vector<std::string> names;
    for (const AssetEntry& a : base->index().assets())
        names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"atlas", "icon_a", "icon_b", "logo"}));
    EXPECT_EQ(base->index().find("atlas")->meta["width"], 32);
}

TEST(BundleBuilder, OutputDependsOnlyOnContent) {
    test::SourceTree first, second;
    test::writeSampleContent(first);
    test::writeSampleContent(second);
    // Thirty hours is a day and six hours, so both the date and the time of day differ while the
    // content is the same. A source timestamp that leaked into the output would break the byte
    // comparison below.
    fs::last_write_time(
        second.dir() / "src/atlas.png",
        fs::last_write_time(second.dir() / "src/atlas.png") - std::chrono::hours(30));
    ASSERT_TRUE(BundleBuilder::build(first.dir(), first.out()).ok);
    ASSERT_TRUE(BundleBuilder::build(second.dir(), second.out()).ok);
    const auto a = readTree(first.out());
    // Four content bundles and the manifest bundle. The count also keeps two empty trees from
    // passing as equal.
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a, readTree(second.out()));

    // The second tree is built again over its earlier output, while the first output stays as the
    // reference. Only the bundle holding the logo may get a new hash; "fx" must keep its old one.
    second.png("src/logo.png", 8, 8, 201);  // one pixel value differs
    ASSERT_TRUE(BundleBuilder::build(second.dir(), second.out()).ok);
    const ManifestTable before = readManifest(first.out());
    const ManifestTable after = readManifest(second.out());
    EXPECT_NE(before.hash("base"), after.hash("base"));
    EXPECT_EQ(before.hash("fx"), after.hash("fx"));
}

TEST(BundleBuilderTool, BuildsAndListsFromTheCommandLine) {
    test::SourceTree tree;
    test::writeSampleContent(tree);
    const auto build = runTool("build " + tree.dir().string() + " " + tree.out().string());
    ASSERT_EQ(build.exitCode, 0) << build.output;
    const auto list = runTool("list " + (tree.out() / "base").string());
    EXPECT_EQ(list.exitCode, 0);
    // Each asset line holds name, type and data entry, parted by tabs. The sprites have no data of
    // their own, so their lines stop after the type.
    EXPECT_EQ(list.output,
              "bundle base\natlas\ttexture\tdata/atlas.png\nicon_a\tsprite\nicon_b\tsprite\n"
              "logo\ttexture\tdata/logo.png\n");
    // A file that is not a bundle is a failed job and gives 1, whereas the unknown command further
    // down is a usage mistake and gives 2.
    test::writeText(tree.out() / "junk", "not a bundle");
    const auto bad = runTool("list " + (tree.out() / "junk").string());
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("cannot open bundle"), std::string::npos) << bad.output;
    EXPECT_EQ(runTool("frobnicate").exitCode, 2);
}

// A request for help is answered on stdout with status 0; a wrong command line
// names its problem in one line before the usage and ends with status 2.
TEST(BundleBuilderTool, AnswersHelpAndNamesWhatIsWrongWithACommandLine) {
    struct Case {
        const char* arguments;
        int status;
        const char* first;  // the output's first line
    };
    const Case cases[] = {
        {"--help", 0, "usage: cityclient-bundle build SRC_DIR OUT_DIR"},
        {"-h", 0, "usage: cityclient-bundle build SRC_DIR OUT_DIR"},
        {"", 2, "cityclient-bundle: no command given"},
        {"frobnicate", 2, "cityclient-bundle: unknown command 'frobnicate'"},
        {"build only-one", 2, "cityclient-bundle: build needs SRC_DIR and OUT_DIR"},
        {"list", 2, "cityclient-bundle: list needs one bundle FILE"},
        {"list a b", 2, "cityclient-bundle: list needs one bundle FILE"},
    };
    for (const Case& c : cases) {
        const auto result = runTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.status) << c.arguments << ": " << result.output;
        // Cuts the output at its first newline. Without one, find gives npos and substr keeps the
        // whole text, so one-line output works too.
        EXPECT_EQ(result.output.substr(0, result.output.find('\n')), c.first)
            << c.arguments << ": " << result.output;
    }
    // Help goes to stdout, so it pipes into a pager.
    EXPECT_EQ(::test::runBinary("(" + std::string(CITY_BUILD_DIR) +
                                "/tools/cityclient-bundle/cityclient-bundle --help 2>/dev/null)")
                  .output.rfind("usage: ", 0),
              0u);
}

// What stands where a bundle file is expected is named in the error, and the
// tool ends with status 1 rather than aborting.
TEST(BundleBuilderTool, ListRefusesWhatIsNotABundleFile) {
    test::SourceTree tree;
    fs::create_directories(tree.out() / "folder");
    struct Case {
        fs::path path;
        const char* message;
    };
    // /dev/zero never reaches an end, so a reader that went on until end of file would not return.
    // It has to be turned away by its kind, before any reading.
    const Case cases[] = {
        {tree.out() / "folder", "is a folder, not a file"},
        {tree.out() / "absent", "No such file or directory"},
        {"/dev/zero", "is a device, not a file"},
    };
    for (const Case& c : cases) {
        const auto result = runTool("list " + c.path.string());
        EXPECT_EQ(result.exitCode, 1) << c.path;
        const std::string named = c.path.string() + ": " + c.message;
        const auto at = result.output.find(named);
        EXPECT_NE(at, std::string::npos) << result.output;
        // The path is named once, not once by the reader and again by the tool.
        EXPECT_EQ(result.output.find(c.path.string()), at) << result.output;
    }
}

// The demo's sources build as they stand in the tree: the runtime's own
// script bundles come from the runtime, not from a copy beside them.
TEST(BundleBuilderTool, BuildsTheDemoSourcesWithTheBaseScripts) {
    test::SourceTree tree;
    // The fixture macro is joined to the literals beside it, so it must expand to a string
    // literal. Only the output goes to the temporary tree.
    const auto build =
        runTool("build " CITY_FIXTURES "/../../../content/demo " + tree.out().string());
    ASSERT_EQ(build.exitCode, 0) << build.output;
    // The newline in the search text ties the match to the end of the line, so a longer bundle
    // name with the same beginning does not count.
    EXPECT_NE(build.output.find("wrote lua/lua_main\n"), std::string::npos) << build.output;
    // A slash in a bundle name becomes a folder in the output, so lua/lua_base is the file
    // lua_base inside lua.
    const auto list = runTool("list " + (tree.out() / "lua" / "lua_base").string());
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_EQ(list.output,
              "bundle lua/lua_base\nevent.lua.bytes\ttext\tdata/event.lua.bytes.lua\n"
              "init.lua.bytes\ttext\tdata/init.lua.bytes.lua\n"
              "routine.lua.bytes\ttext\tdata/routine.lua.bytes.lua\n");
    const ManifestTable manifest = readManifest(tree.out());
    EXPECT_TRUE(manifest.find("lua/lua_engine")) << "every base-script bundle is in the manifest";
}

TEST(BundleBuilderTool, BadInputFailsAndWritesNothing) {
    // The plan is a std::string because some cases are put together at run time from the shared
    // text entry.
    struct Case {
        const char* label;
        std::string plan;
        const char* message;
    };
    // A valid entry for reuse in the two duplicate-name cases, so that the repeated name is the
    // one thing wrong with them.
    const std::string text = R"({"file": "src/lang.txt", "name": "lang", "type": "text"})";
    // Each plan is paired with a phrase its error must contain. Names clash regardless of case, so
    // "LANG" repeats "lang" and bundle "A" repeats "a". The sprite case fails on width: the
    // texture is 32 wide and the rect runs from 30 to 30 + 8 = 38, while its height of 8 fits into
    // 16. The cycle is reported as the full path back to its start.
    const std::vector<Case> cases = {
        {"missing file", R"({"a": [{"file": "src/nope.png", "type": "texture"}]})", "nope.png"},
        {"unknown type", R"({"a": [{"file": "src/lang.txt", "type": "mesh"}]})",
         "unknown type 'mesh'"},
        {"cycle",
         R"({"a": {"files": [], "dependencies": ["b"]}, "b": {"files": [], "dependencies": ["c"]},
             "c": {"files": [], "dependencies": ["a"]}})",
         "dependency cycle: a -> b -> c -> a"},
        {"name twice", R"({"a": [)" + text + R"(, {"file": "src/atlas.png", "name": "LANG",
             "type": "texture"}]})",
         "asset name 'lang' is used twice"},
        {"bundle twice", R"({"a": [)" + text + R"(], "A": []})", "bundle name 'a' is used twice"},
        {"unknown dependency", R"({"a": {"files": [], "dependencies": ["zz"]}})",
         "unknown bundle 'zz'"},
        {"texture that does not decode", R"({"a": [{"file": "src/lang.txt", "type": "texture"}]})",
         "does not decode"},
        {"sprite outside texture",
         R"({"a": [{"file": "src/atlas.png", "type": "texture"},
                   {"name": "s", "type": "sprite", "texture": "atlas", "rect": [30, 0, 8, 8]}]})",
         "outside its texture"},
        {"material on missing texture",
         R"({"a": [{"file": "src/bad.mat.json", "name": "m", "type": "material"}]})",
         "no texture 'a@ghost'"},
        {"material with a text render queue",
         R"({"a": [{"file": "src/queue.mat.json", "name": "m", "type": "material"}]})",
         "drawOrder is not an integer"},
        {"reserved name", R"({"StreamingAssets": []})", "reserved"},
        {"not json", R"({"a": [}")", "bundles.json"},
        {"bundle of the wrong kind", R"({"a": "src/lang.txt"})",
         "must be a file list or an object"},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree, so the output folder can exist afterwards only if this run
        // made it.
        test::SourceTree tree;
        tree.text("src/lang.txt", "x");
        tree.png("src/atlas.png", 32, 16);
        // Both faulty materials lie in each case's tree, but they matter only to the plan that
        // lists them; the other cases must fail for their own reason.
        tree.text("src/bad.mat.json", R"({"shader": "S", "textures": {"_MainTex": "a@ghost"}})");
        tree.text("src/queue.mat.json", R"({"shader": "S", "drawOrder": "high"})");
        tree.plan(c.plan);
        const auto result = runTool("build " + tree.dir().string() + " " + tree.out().string());
        EXPECT_EQ(result.exitCode, 1) << c.label;
        EXPECT_NE(result.output.find(c.message), std::string::npos)
            << c.label << ": " << result.output;
        // Even the output folder must be absent, so a plan has to be checked in full before
        // anything is created.
        EXPECT_FALSE(fs::exists(tree.out())) << c.label;
    }
    // With no plan at all, the error must still name the file that was looked for.
    test::SourceTree empty;
    const auto noPlan = runTool("build " + empty.dir().string() + " " + empty.out().string());
    EXPECT_EQ(noPlan.exitCode, 1);
    EXPECT_NE(noPlan.output.find("bundles.json"), std::string::npos) << noPlan.output;
}

TEST(BundleBuilderTool, FailedWriteLeavesNoBundleBehind) {
    test::SourceTree tree;
    test::writeSampleContent(tree);
    // A plain file named "ui" blocks the folder that ui/common and ui/main need. "base" and "fx"
    // need no folder, so they could be written before the failure shows.
    test::writeText(tree.out() / "ui", "a file where the ui/ folder would go");
    const auto result = runTool("build " + tree.dir().string() + " " + tree.out().string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("cannot write"), std::string::npos) << result.output;
    std::vector<std::string> left;
    // The walk lists folders as well as files, so an empty folder left behind would be caught too.
    for (const auto& item : fs::recursive_directory_iterator(tree.out())) {
        left.push_back(fs::relative(item.path(), tree.out()).string());
    }
    // The file that was there before the build must survive: clearing up covers what the build
    // wrote and not the whole output folder.
    EXPECT_EQ(left, std::vector<std::string>{"ui"});
}

}  // namespace
}  // namespace engine
