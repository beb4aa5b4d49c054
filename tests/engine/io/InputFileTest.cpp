/*
 * Checks that InputFile reads regular files completely and refuses anything else with a message
 * that starts with the path. Each test works in its own temporary folder, created before it and
 * removed after it. The same refusals are checked for readText and readBytes, and the size limit
 * is checked through readText on both sides of its boundary.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "engine/io/InputFile.h"

namespace engine::io {
namespace {

namespace fs = std::filesystem;

class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random part keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("inputfile-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps the bytes exactly as
        // given.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(InputFileTest, ReadsTheWholeFileAsTextAndAsBytes) {
    std::string content(200000, '\0');
    // Since 7 and 256 share no factor, every byte value appears, including zero and line ends.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const fs::path file = write("f.bin", content);
    std::string error;
    EXPECT_EQ(InputFile::readText(file, &error), content) << error;
    auto bytes = InputFile::readBytes(file, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
    // An empty file counts as a successful read of an empty string, not as a failure.
    EXPECT_EQ(InputFile::readText(write("empty", ""), &error), "");
}

// The entry is made by a function because the folder exists only once the test runs. The message
// is what must follow the path and ": ".
struct NotAFile {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping its bytes.
void PrintTo(const NotAFile& c, std::ostream* out) {
    *out << c.name;
}

// InputFileTest already derives from testing::Test, so only the parameter interface is added here.
class NotAFileTest : public InputFileTest, public ::testing::WithParamInterface<NotAFile> {};

// What stands where a file is expected is refused by its kind; nothing is
// sized from what it reports and no read waits or runs without end.
TEST_P(NotAFileTest, IsRefusedWithItsKind) {
    const fs::path path = GetParam().make(dir);
    std::string error;
    EXPECT_FALSE(InputFile::readText(path, &error));
    EXPECT_EQ(error, path.string() + ": " + GetParam().message);
    // Without this, the message left by readText could satisfy the check on readBytes.
    error.clear();
    EXPECT_FALSE(InputFile::readBytes(path, &error));
    EXPECT_EQ(error, path.string() + ": " + GetParam().message);
}

// Opening a pipe that has no writer would normally block, and /dev/zero never reaches an end, so
// both must be recognised before any reading.
const NotAFile kNotFiles[] = {
    {"Folder",
     [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         return dir / "sub";
     },
     "is a folder, not a file"},
    {"Pipe",
     [](const fs::path& dir) {
         ::mkfifo((dir / "pipe").c_str(), 0600);
         return dir / "pipe";
     },
     "is a pipe, not a file"},
    {"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); },
     "is a device, not a file"},
    {"Missing", [](const fs::path& dir) { return dir / "absent"; }, "No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileTest, ::testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive: 1001 bytes pass with a limit of 1001 and fail with 1000.
TEST_F(InputFileTest, AFileOverTheLimitIsRefused) {
    const fs::path file = write("big", std::string(1001, 'x'));
    std::string error;
    EXPECT_EQ(InputFile::readText(file, &error, 1001), std::string(1001, 'x')) << error;
    EXPECT_FALSE(InputFile::readText(file, &error, 1000));
    EXPECT_EQ(error, file.string() + ": larger than the 1000 bytes a file may have here");
}

}  // namespace
}  // namespace engine::io
