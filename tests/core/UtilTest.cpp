/*
 * Checks helpers for text, numbers, files, device facts and scene lookups, largely against tables
 * of inputs and expected answers. The text tests call plain functions and use no fixture. The file
 * tests work in a scratch folder that doubles as the host's package folder, so log lines and the
 * relative path can be checked there. The scene tests build small object trees, register a
 * component type or install a collector, and look at what the helpers make of them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "CoreFixture.h"
#include "core/util/DeviceInfo.h"
#include "core/util/Files.h"
#include "core/util/GlobalData.h"
#include "core/util/GlobalFunc.h"
#include "core/util/MemoryCollector.h"
#include "core/util/ScenePaths.h"
#include "core/util/ScriptValues.h"
#include "core/util/TextDigests.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/scene/TypeRegistry.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;

TEST(UtilTextTest, Md5OfTextIsLowerCaseHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(TextDigests::md5(text), digest) << text;
}

TEST(UtilTextTest, UidIsTheTextAfterTheLastUnderscore) {
    const std::pair<std::string, std::string> cases[] = {
        {"player_12_345", "345"}, {"345", "345"}, {"a_", ""}, {"_x", "x"}, {"", ""}};
    for (const auto& [uid, expected] : cases)
        EXPECT_EQ(ScriptValues::Uid(uid), expected) << uid;
}

TEST(UtilTextTest, NumbersRoundHalfToEven) {
    const std::pair<double, int> ints[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2},
                                           {2.4, 2}, {2.6, 3}, {-3.5, -4}, {7.0, 7}};
    for (const auto& [number, expected] : ints)
        EXPECT_EQ(ScriptValues::Int(number), expected) << number;
    // The double nearest to 2.675 lies slightly below it, so it is no tie and gives 2.67.
    // Multiplying by 100 in double arithmetic first would yield exactly 267.5 and then 2.68. The
    // value -0.125 is exact in binary, a true tie, and goes to the even digit: -0.12.
    const std::pair<double, float> floats[] = {
        {3.14159, 3.14f}, {2.675, 2.67f}, {1.005, 1.0f}, {-0.125, -0.12f}, {10.0, 10.0f}};
    for (const auto& [number, expected] : floats)
        EXPECT_FLOAT_EQ(ScriptValues::Float(number), expected) << number;
    EXPECT_FLOAT_EQ(ScriptValues::Float(std::string("3.14159")), 3.14f);
    EXPECT_EQ(ScriptValues::Long(4.5e12), 4500000000000);
}

TEST(UtilTextTest, TextsMustHoldNumbers) {
    EXPECT_EQ(ScriptValues::Int(std::string(" 42 ")), 42);
    EXPECT_EQ(ScriptValues::Int(std::string("-7")), -7);
    // This is 2^53 + 1, which a double cannot hold, so the check fails if the text is parsed by
    // way of a double.
    EXPECT_EQ(ScriptValues::Long(std::string("9007199254740993")), 9007199254740993);
    for (const char* bad : {"", "4.5", "12abc", "abc", "- 1"})
        EXPECT_THROW(ScriptValues::Int(std::string(bad)), std::invalid_argument) << bad;
    EXPECT_THROW(ScriptValues::Int(std::string("2147483648")), std::out_of_range);
    EXPECT_THROW(ScriptValues::Int(3e9), std::out_of_range);
    EXPECT_THROW(ScriptValues::Float(std::string("x1")), std::invalid_argument);
}

// A newline becomes %A, not %0A, so an ordinary URL decoder cannot read the result back. Letters
// are encoded too, and bytes are taken one by one, even 0xFF, which never occurs in valid UTF-8.
TEST(UtilTextTest, Utf8BytesAsPercentHexWithoutPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xC3\xA9", "%C3%A9"}, {"\n", "%A"}, {"A", "%41"}, {"", ""}, {"\x01\xFF", "%1%FF"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextDigests::ConvertToUtf8Str(text), expected);
}

// 3725 is 3600 + 2 * 60 + 5, hence 01:02:05. Fractions are dropped, not rounded (59.9 stays at
// 59), and hours run past two digits instead of wrapping into days.
TEST(UtilTextTest, SecondsAsHoursMinutesSeconds) {
    const std::pair<double, std::string> cases[] = {{3725, "01:02:05"}, {360000, "100:00:00"},
                                                    {0, "00:00:00"},    {59.9, "00:00:59"},
                                                    {3599, "00:59:59"}, {86399, "23:59:59"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(GlobalFunc::SecondToTime(seconds), text) << seconds;
}

TEST(UtilTextTest, RoleStatesByName) {
    const std::pair<std::string, int> cases[] = {
        {"Idle", 0},  {"Walk", 1},  {"Run", 2},   {"Resist", 3}, {"None", 5},
        {"Sleep", 6}, {"Awake", 7}, {"Skill", 8}, {"idle", 0},   {"", 0}};
    for (const auto& [name, state] : cases)
        EXPECT_EQ(GlobalData::GetRoleState(name), state) << name;
}

// The upper bound is exclusive for ints but allowed for floats, which is why the two are checked
// differently and why the range 4 to 5 can only give 4.
TEST(UtilTextTest, RandomStaysInItsRange) {
    for (int i = 0; i < 200; ++i) {
        const int n = ScriptValues::Random(3, 6);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
        const float f = ScriptValues::Random(0.5f, 0.75f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 0.75f);
    }
    EXPECT_EQ(ScriptValues::Random(4, 5), 4);
}

// Gives each test an empty folder of its own and makes it the package folder, because
// PrintLogToFile and GetRelativePath work from there.
class UtilFileTest : public CoreFixture {
protected:
    UtilFileTest() {
        dir_ =
            fs::path(CITY_BUILD_DIR) / "tests/core" / ("util-files-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        runtime().host().setPackageFolder(dir_);
    }
    ~UtilFileTest() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void write(const std::string& file, const std::string& text) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    fs::path dir_;
};

TEST_F(UtilFileTest, Md5OfAFileAndItsFailure) {
    write(path("a.txt"), "abc");
    EXPECT_EQ(TextDigests::md5file(path("a.txt")), "900150983cd24fb0d6963f7d28e17f72");
    try {
        TextDigests::md5file(path("missing.txt"));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "md5file() fail, error:Could not find file '" + path("missing.txt") + "'");
    }
}

// A missing file is an error just for GetFileText; the other two answer as if it were empty, and
// the length comes as text.
TEST_F(UtilFileTest, MissingFilesAnswerZeroLengthAndEmptyContent) {
    EXPECT_EQ(Files::GetFileLength(path("none")), "0");
    EXPECT_EQ(Files::GetFileContent(path("none")), "");
    EXPECT_THROW(Files::GetFileText(path("none")), fs::filesystem_error);
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "x".
    write(path("b.bin"), std::string("x\0y", 3));
    EXPECT_EQ(Files::GetFileLength(path("b.bin")), "3");
    EXPECT_EQ(Files::GetFileContent(path("b.bin")), std::string("x\0y", 3));
}

TEST_F(UtilFileTest, CopyDirCopiesRecursivelyAndOverwrites) {
    write(path("src/one.txt"), "new");
    write(path("src/sub/two.txt"), "2");
    write(path("dst/one.txt"), "old");
    write(path("dst/keep.txt"), "k");
    Files::CopyDir(path("src"), path("dst"));
    EXPECT_EQ(Files::GetFileText(path("dst/one.txt")), "new");
    EXPECT_EQ(Files::GetFileText(path("dst/sub/two.txt")), "2");
    EXPECT_EQ(Files::GetFileText(path("dst/keep.txt")), "k");
    EXPECT_THROW(Files::CopyDir(path("nowhere"), path("dst2")), fs::filesystem_error);
    // Copying a folder into itself or below itself is refused, and the target folder is not even
    // created, as a copy that reads its own output might never end.
    EXPECT_THROW(Files::CopyDir(path("src"), path("src/sub/inner")), fs::filesystem_error);
    EXPECT_THROW(Files::CopyDir(path("src"), path("src")), fs::filesystem_error);
    EXPECT_FALSE(Files::DirExists(path("src/sub/inner")));
    Files::CopyDir(path("src/sub"), path("src-sub-copy"));
    EXPECT_EQ(Files::GetFileText(path("src-sub-copy/two.txt")), "2");
}

TEST_F(UtilFileTest, DirectoriesAreMadeAndDeleted) {
    Files::MakePathExist(path("x/y/z"));
    EXPECT_TRUE(Files::DirExists(path("x/y/z")));
    write(path("x/y/z/f"), "f");
    // Without the recursive flag a folder with content stays and the call throws. Deleting a
    // folder or file that is already gone is no error, but a file in a folder that does not exist
    // is.
    EXPECT_THROW(Files::DelDir(path("x"), false), fs::filesystem_error);
    Files::DelDir(path("x"), true);
    EXPECT_FALSE(Files::DirExists(path("x")));
    Files::DelDir(path("x"), true);
    write(path("gone.txt"), "g");
    Files::FileDelete(path("gone.txt"));
    EXPECT_FALSE(Files::FileExists(path("gone.txt")));
    Files::FileDelete(path("gone.txt"));
    EXPECT_THROW(Files::FileDelete(path("nodir/file")), fs::filesystem_error);
}

TEST_F(UtilFileTest, LogLinesAreAppendedBesideThePackage) {
    Files::PrintLogToFile("first", "run.log");
    Files::PrintLogToFile("second", "run.log");
    EXPECT_EQ(Files::GetFileText(path("run.log")), "first\nsecond\n");
}

TEST_F(UtilFileTest, RelativePathDependsOnThePlatform) {
    runtime().host().setDataDirectory("/data/city");
    EXPECT_EQ(Files::GetRelativePath(), "file:///" + path("StreamingAssets") + "/");
    runtime().host().setPlatform(engine::PlatformKind::Android);
    EXPECT_EQ(Files::GetRelativePath(), "file:////data/city");
    EXPECT_EQ(DeviceInfo::PlatformID(), 1);
    runtime().host().setPlatform(engine::PlatformKind::IOS);
    EXPECT_EQ(DeviceInfo::PlatformID(), 2);
}

TEST_F(UtilFileTest, NetworkFactsFollowReachability) {
    using engine::NetworkReachability;
    const std::tuple<NetworkReachability, bool, bool> cases[] = {
        {NetworkReachability::NotReachable, false, false},
        {NetworkReachability::ReachableViaCarrierDataNetwork, true, false},
        {NetworkReachability::ReachableViaLocalAreaNetwork, true, true}};
    for (const auto& [reachability, available, wifi] : cases) {
        runtime().host().setNetwork(reachability);
        EXPECT_EQ(DeviceInfo::NetAvailable(), available);
        EXPECT_EQ(DeviceInfo::IsWifi(), wifi);
    }
}

class UtilSceneTest : public CoreFixture {};

TEST_F(UtilSceneTest, ChildAndPeerLookUpRelativePaths) {
    engine::SceneObject& root = engine::SceneObject::create("root");
    // The tree is root with a and sibling, and b below a. Child searches below the given object,
    // Peer below its parent, so the root, having no parent, has no peers.
    engine::SceneObject& a = engine::SceneObject::create("a", &root.placement());
    engine::SceneObject& b = engine::SceneObject::create("b", &a.placement());
    engine::SceneObject& sibling = engine::SceneObject::create("sibling", &root.placement());
    EXPECT_EQ(ScenePaths::Child(&root, "a/b"), &b);
    EXPECT_EQ(ScenePaths::Child(&root.placement(), "a"), &a);
    EXPECT_EQ(ScenePaths::Child(&root, "a/missing"), nullptr);
    EXPECT_EQ(ScenePaths::Peer(&a, "sibling"), &sibling);
    EXPECT_EQ(ScenePaths::Peer(&root, "a"), nullptr);
    // The cast picks the overload: a bare nullptr would fit both the object and the placement
    // version.
    EXPECT_EQ(ScenePaths::Child(static_cast<engine::SceneObject*>(nullptr), "a"), nullptr);
}

TEST_F(UtilSceneTest, ClearChildDestroysEveryChild) {
    engine::SceneObject& root = engine::SceneObject::create("root");
    for (const char* name : {"x", "y", "z"})
        engine::SceneObject::create(name, &root.placement());
    ScenePaths::ClearChild(&root);
    ScenePaths::ClearChild(nullptr);
    // The children are checked only after a frame, so ClearChild need not remove them at once.
    step();
    EXPECT_TRUE(root.children().empty());
}

struct Holder : engine::SwitchableComponent {
    engine::Ref<engine::SceneObject> target;
    int count = 0;
};

// A field passes when it is registered and holds something: the empty reference fails until it is
// set, while a count of 0 is a value. A null component fails too.
TEST_F(UtilSceneTest, FieldCheckerNeedsAFieldWithAValue) {
    engine::TypeRegistry::instance()
        .add<Holder>("UtilTestHolder", "SwitchableComponent")
        .field("target", &Holder::target, "SceneObject")
        .field("count", &Holder::count);
    engine::SceneObject& object = engine::SceneObject::create("holder");
    auto& holder = object.addComponent<Holder>();
    EXPECT_FALSE(ScriptValues::GetFieldChecker(&holder, "target"));
    EXPECT_TRUE(ScriptValues::GetFieldChecker(&holder, "count"));
    EXPECT_FALSE(ScriptValues::GetFieldChecker(&holder, "missing"));
    holder.target = engine::Ref<engine::SceneObject>(object);
    EXPECT_TRUE(ScriptValues::GetFieldChecker(&holder, "target"));
    EXPECT_FALSE(ScriptValues::GetFieldChecker(nullptr, "count"));
}

TEST_F(UtilSceneTest, ClearMemoryRunsTheInstalledScriptCollector) {
    int collections = 0;
    MemoryCollector::ClearMemory();
    MemoryCollector::setScriptCollector([&] { ++collections; });
    MemoryCollector::ClearMemory();
    MemoryCollector::ClearMemory();
    // Two calls ran with the collector installed, hence 2 below. It must be removed before the
    // test ends, because it refers to a local variable and the installed function is shared.
    MemoryCollector::setScriptCollector({});
    MemoryCollector::ClearMemory();
    EXPECT_EQ(collections, 2);
}

}  // namespace
}  // namespace city::test
