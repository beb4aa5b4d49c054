/*
 * Checks the client's command line from outside: what `run`, `--help` and `--version` print, which
 * exit code they give and what ends up in the log. A shared fixture writes a small valid package,
 * and tests then spoil one thing at a time, be it an argument, the scene, the deployment file or a
 * bundle. Tables of cases feed the parameterized suites, so a new refusal usually needs just a new
 * row. Exit code 2 stands for a wrong command line, and 1 for a well-formed one that could not be
 * carried out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

using Outcome = test::BinaryRun;

Outcome runClient(const std::string& arguments) {
    return test::runBinary(std::string(CITYCLIENT_BINARY) + " " + arguments);
}

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("cityclient-test-" + std::to_string(std::random_device()()));
        package = root / "package";
        // Two levels deep and deliberately not created, so the client has to make the missing
        // parents as well.
        data = root / "data" / "nested";
        fs::create_directories(package);
        // A valid scene with two objects at the top level. The log test relies on that number, and
        // tests of other faults rely on the scene being loadable.
        write(package / "scene.json",
              R"({"objects": [{"name": "GameManager"}, {"name": "Main Camera",
            "tag": "MainCamera"}]})");
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    std::string dirs() const {
        return "--package " + package.string() + " --data " + data.string();
    }

    fs::path root;
    fs::path package;
    fs::path data;
};

TEST_F(RunCommand, RunsTheGivenFramesAndLogsIntoTheDataDirectory) {
    Outcome outcome = runClient("run " + dirs() + " --frames 30 --screen 800x600");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    std::ifstream log(data / "cityclient.log");
    // An assertion rather than an expectation, since the text checks below mean nothing without a
    // log to read.
    ASSERT_TRUE(log) << "the data directory is created and holds the log";
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The count matches GameManager and Main Camera from the scene written by SetUp.
    EXPECT_NE(text.find("(2 root objects)"), std::string::npos) << text;
    EXPECT_NE(text.find("Stopped after 30 frames"), std::string::npos) << text;
}

TEST_F(RunCommand, ZeroFramesIsAValidRun) {
    EXPECT_EQ(runClient("run " + dirs() + " --frames 0").exitCode, 0);
}

TEST_F(RunCommand, HelpDescribesEveryCommandAndOption) {
    // Asks for help in three ways, the last one after a command, and expects the same content from
    // each.
    for (const char* flag : {"--help", "-h", "run -h"}) {
        Outcome outcome = runClient(flag);
        EXPECT_EQ(outcome.exitCode, 0) << flag;
        for (const char* word :
             {"run", "--package DIR", "--data DIR", "--frames N", "--paced", "--screen WxH",
              "--tour DIR", "--help", "--version", "--dump-api[=FORM]", "--time-limit S",
              "CITY_GAME_SERVER", "$XDG_DATA_HOME/cityclient", "$HOME/.local/share/cityclient",
              "exit status:", "  2  the command line was wrong"})
            EXPECT_NE(outcome.output.find(word), std::string::npos) << flag << ": " << word;
        // Wrapped for an 80-column terminal.
        std::istringstream lines(outcome.output);
        // size() counts bytes, so a character outside ASCII would use up more than one of the 80.
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << flag << ": " << line;
    }
}

// A package whose scripts never finish a tour fails the run when its frames run out.
TEST_F(RunCommand, ATourThatNeverFinishesFailsWhenItsFramesRunOut) {
    // Lies in the data folder's parent, which does not exist yet either, so the client must create
    // the whole path.
    const fs::path tour = data.parent_path() / "tour";
    Outcome outcome = runClient("run " + dirs() + " --frames 5 --tour " + tour.string());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("cityclient: the tour did not reach its last stop in 5 frames "
                                  "(0 pictures written to " +
                                  tour.string() + ")"),
              std::string::npos)
        << outcome.output;
    // The folder is expected even though no picture was written, so it is made without waiting for
    // the first stop.
    EXPECT_TRUE(fs::is_directory(tour));
}

TEST_F(RunCommand, VersionNamesTheProgram) {
    Outcome outcome = runClient("--version");
    EXPECT_EQ(outcome.exitCode, 0);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(outcome.output.rfind("cityclient ", 0), 0u) << outcome.output;
}

// A usage error is one line and a pointer to --help, not the whole usage again.
TEST_F(RunCommand, AUsageErrorIsOneLineAndAPointerToHelp) {
    Outcome outcome = runClient("fly");
    EXPECT_EQ(outcome.exitCode, 2);
    // Compares the whole output instead of searching in it, so any additional usage text would
    // fail the test.
    EXPECT_EQ(outcome.output,
              "cityclient: unknown command 'fly'\n(cityclient --help lists the commands and "
              "options)\n");
}

// One refused command line. The name becomes part of the test's name, so it must be unique in the
// table and use only letters and digits.
struct Failure {
    const char* name;
    const char* arguments;  // after "run <dirs>", or the whole line after a '!'
    int exitCode;
    // A piece that must occur somewhere in the output; it need not be the full message.
    const char* message;
};

// Neighbouring rows often test different limits of one option. For example, 16384x16384 breaks the
// limit on a side, while 7680x7680 keeps to it and fails on its 58982400 pixels, more than the
// 33177600 of 7680x4320. The rows with /dev/null use a path that exists but is not a folder, so it
// can neither be a package nor hold a new folder. CITY_FIXTURES is joined to its neighbours by the
// compiler, so it must be a string literal.
const Failure kFailures[] = {
    {"NoCommand", "!", 2, "cityclient: no command given"},
    {"UnknownCommand", "!fly", 2, "cityclient: unknown command 'fly'"},
    {"UnknownOption", "--fast", 2, "cityclient: unknown option '--fast' for 'run'"},
    {"FramesNotANumber", "--frames ten", 2,
     "--frames expects a whole number from 0 to 1000000000, not 'ten'"},
    {"FramesNegative", "--frames -3", 2, "--frames expects a whole number"},
    {"FramesMissingValue", "--frames", 2, "--frames needs a value (N)"},
    {"ScreenMalformed", "--frames 1 --screen 800", 2,
     "--screen expects WIDTHxHEIGHT such as 1280x720, not '800'"},
    {"ScreenZero", "--frames 1 --screen 0x600", 2, "--screen expects WIDTHxHEIGHT"},
    {"StrayArgument", "--frames 1 extra", 2, "cityclient: unexpected argument 'extra'"},
    {"MissingPackage", "!run --package /nonexistent/pkg --frames 1", 1,
     "cityclient: package directory '/nonexistent/pkg' does not exist"},
    {"PackageIsAFile", "!run --package /dev/null --frames 1", 1,
     "cityclient: package '/dev/null' is not a folder"},
    {"ScreenTooLarge", "--frames 1 --screen 16384x16384", 2,
     "--screen 16384x16384 is too large: each side at most 7680 and at most 7680x4320 pixels"},
    {"ScreenTooManyPixels", "--frames 1 --screen 7680x7680", 2, "is too large"},
    {"SourceFolder", "!run --package " CITY_FIXTURES "/../../content/demo --frames 1", 1,
     "/content/demo' is a package's source folder, not a built package (it has bundles.json "
     "but no StreamingAssets); run the built one, such as '"},
    {"UnknownApiForm", "!--dump-api=xml", 2,
     "cityclient: --dump-api=xml: the forms are text, markdown, luals, luacheck\n"},
    {"ScriptWithoutFile", "!script", 2, "cityclient: script needs a Lua FILE to run"},
    {"TourPaced", "--tour tour --paced", 2, "--tour plays on the stepped clock, not --paced"},
    {"TourFolderUnmakeable", "--tour /dev/null/tour", 1,
     "cityclient: cannot create the tour's folder '/dev/null/tour'"},
};

// Stable test names for CTest (the default printer dumps pointer bytes).
void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.name;
}

// Deriving from RunCommand gives each row a fresh package and data folder, which dirs() needs for
// the rows without a '!'.
class RunFailures : public RunCommand, public ::testing::WithParamInterface<Failure> {};

TEST_P(RunFailures, ExitNonZeroWithAClearMessage) {
    const std::string arguments = GetParam().arguments;
    // "!fly" runs as plain "fly", while "--fast" becomes "run --package ... --data ... --fast".
    Outcome outcome = runClient(arguments.rfind('!', 0) == 0 ? arguments.substr(1)
                                                             : "run " + dirs() + " " + arguments);
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode) << outcome.output;
    EXPECT_NE(outcome.output.find(GetParam().message), std::string::npos) << outcome.output;
}

// The lambda names each case after its row, giving names such as
// Arguments/RunFailures.ExitNonZeroWithAClearMessage/NoCommand. They stay the same when rows are
// reordered, unlike the default numbers.
INSTANTIATE_TEST_SUITE_P(Arguments, RunFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadPackage {
    const char* name;
    const char* scene;  // nullptr: no scene.json at all
    const char* message;
};

// The rows go from no scene, through text that is not JSON, to valid JSON with a field of the
// wrong type. In the last two the message must also name the place, such as objects[0].position.
const BadPackage kBadPackages[] = {
    {"NoFirstScene", nullptr, "has no first scene (scene.json)"},
    {"NotJson", "{broken", "invalid first scene: "},
    {"WrongShape", R"({"objects": [{"position": "here"}]})",
     "objects[0].position: expected 3 numbers"},
    {"NameIsANumber", R"({"objects":[{"name":5}]})", "objects[0].name: expected a string"},
};

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// the struct.
void PrintTo(const BadPackage& bad, std::ostream* out) {
    *out << bad.name;
}

class BadPackages : public RunCommand, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(BadPackages, AreRefusedWithTheReason) {
    // SetUp has already written a valid scene. It must go first, or the row with a null scene
    // would run with a working package.
    fs::remove(package / "scene.json");
    if (GetParam().scene) write(package / "scene.json", GetParam().scene);
    Outcome outcome = runClient("run " + dirs() + " --frames 5");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(GetParam().message), std::string::npos) << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Packages, BadPackages, ::testing::ValuesIn(kBadPackages),
                         [](const auto& info) { return std::string(info.param.name); });

// A deployment file beside the first scene that cannot be used is refused
// before the run starts, naming the file and the fault.
TEST_F(RunCommand, ABrokenDeploymentFileIsRefusedAtTheStart) {
    // Each text gets one step further than the one before: not JSON, then JSON that is an array,
    // then an object whose update site is a number.
    const std::pair<const char*, const char*> cases[] = {
        {"garbage", "deployment.json: not JSON"},
        {"[1, 2]", "deployment.json: the deployment must be a JSON object"},
        {R"({"update": {"U1": 7}})", "deployment.json: bad update site 'U1'"},
    };
    for (const auto& [text, message] : cases) {
        // Opening the file for writing truncates it, so nothing of the previous case remains. The
        // scene stays valid, which leaves the deployment file as the only reason to fail.
        write(package / "deployment.json", text);
        Outcome outcome = runClient("run " + dirs() + " --frames 5");
        EXPECT_EQ(outcome.exitCode, 1) << text << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(std::string("cityclient: invalid deployment file: ")),
                  std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find(message), std::string::npos)
            << text << ": " << outcome.output;
        EXPECT_EQ(outcome.output.find("Stopped after"), std::string::npos) << outcome.output;
    }
}

struct MissingBundle {
    const char* name;
    const char* bundle;  // under StreamingAssets/
};

void PrintTo(const MissingBundle& c, std::ostream* out) {
    *out << c.name;
}

// Takes its paths from RunCommand, but the small package made by SetUp is replaced with a full
// copy.
class FolderForABundle : public RunCommand, public ::testing::WithParamInterface<MissingBundle> {};

// A copy of the demo package with an empty folder where one bundle file was:
// the run reports the folder by name and ends normally instead of aborting.
TEST_P(FolderForABundle, IsReportedNotFatal) {
    // Without this, files from the small package could remain among those of the demo.
    fs::remove_all(package);
    // Needs the demo package to have been built under CITY_BUILD_DIR; if it is absent, the copy
    // throws and the test fails.
    fs::copy(fs::path(CITY_BUILD_DIR) / "content/demo", package, fs::copy_options::recursive);
    const fs::path bundle = package / "StreamingAssets" / GetParam().bundle;
    // Guards against a bundle that was renamed or moved: removing a missing file is no error, so
    // the test would go on with a folder that replaces nothing.
    ASSERT_TRUE(fs::is_regular_file(bundle));
    // The file has to go first, because a directory cannot be created at a path that a file
    // occupies.
    fs::remove(bundle);
    fs::create_directory(bundle);
    // Enough frames for the patcher to reach the bundle.
    Outcome outcome = runClient("run " + dirs() + " --frames 60");
    // An ordinary exit status is at least 0, so both success and a reported failure are accepted
    // here; only a negative code is ruled out.
    EXPECT_GE(outcome.exitCode, 0) << outcome.output;
    // Reads the log into a string, which is simply empty if there is no log. The report may be in
    // either place, so the search below covers the output and the log together.
    const std::string logged = [&] {
        std::ifstream log(data / "cityclient.log");
        return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    }();
    EXPECT_NE((outcome.output + logged).find("is a folder, not a file"), std::string::npos)
        << outcome.output;
}

// The first row means StreamingAssets/StreamingAssets, a file with the same name as the folder
// that holds it.
const MissingBundle kMissingBundles[] = {
    {"Manifest", "StreamingAssets"},
    {"Strings", "lan"},
};

INSTANTIATE_TEST_SUITE_P(Bundles, FolderForABundle, ::testing::ValuesIn(kMissingBundles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
