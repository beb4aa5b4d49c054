#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "engine/scene/Log.h"
#include "engine/settings/SettingsStore.h"
#include "support/DiskFull.h"
#include "support/Files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Large enough that writing it takes a while, so kills land inside saves.
constexpr std::size_t kBlob = 1 << 20;

using ::test::readText;

// One save per generation, whose value's every byte and length name it, so a
// file mixing two saves or cut short shows.
void saveGeneration(SettingsStore& prefs, int generation) {
    prefs.setInt("generation", generation);
    prefs.setString("blob", std::string(kBlob, static_cast<char>('a' + generation % 26)));
    prefs.save();
}

// The generation a whole file holds; -1 for a torn or unreadable one.
int generationOnDisk(const fs::path& file) {
    auto doc = nlohmann::json::parse(readText(file), nullptr, false);
    if (!doc.is_object() || !doc["generation"].is_number_integer() || !doc["blob"].is_string())
        return -1;
    int generation = doc["generation"].get<int>();
    std::string blob = doc["blob"].get<std::string>();
    return blob == std::string(kBlob, static_cast<char>('a' + generation % 26)) ? generation : -1;
}

// Saves that die or run out of room part way, each in a child process.
class SaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setConsole(false);
        // In memory where there is a tmpfs: syncs cost nothing there, so most
        // of a save is writing and the kills land in that part.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "prefs-fault-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / SettingsStore::kFileName;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path file;
};

TEST_F(SaveFaultTest, AKilledSaveLeavesTheOldOrTheNewFileNeverATornOne) {
    {
        SettingsStore prefs(dir);
        saveGeneration(prefs, 0);
    }
    std::mt19937 rng(17);
    for (int round = 0; round < 40; ++round) {
        const int before = generationOnDisk(file);
        ASSERT_GE(before, 0) << "round " << round;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore prefs(dir);
            for (int generation = before + 1;; ++generation)
                saveGeneration(prefs, generation);
        }
        // Wherever the child is in its saves when the kill comes.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 25000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_GE(generationOnDisk(file), before) << "round " << round;
    }
    // The file still opens as settings; nothing was set aside as corrupt.
    SettingsStore prefs(dir);
    EXPECT_GE(prefs.getInt("generation", -1), 0);
    EXPECT_FALSE(fs::exists(fs::path(file).concat(".corrupt")));
}

TEST_F(SaveFaultTest, AFullDiskKeepsTheOldFileAndReportsTheError) {
    {
        SettingsStore prefs(dir);
        prefs.setString("lan", "en");
        ASSERT_TRUE(prefs.save());
    }
    const std::string old = readText(file);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::test::fillDiskAt(4096);
        log::ScopedCapture capture;
        SettingsStore prefs(dir);
        prefs.setString("blob", std::string(64 * 1024, 'x'));
        const bool saved = prefs.save();
        bool reported = false;
        for (const std::string& text : capture->texts())
            reported |= text.find("prefs: cannot write") != std::string::npos &&
                        text.find(std::strerror(EFBIG)) != std::string::npos;
        ::_exit(saved ? 1 : reported ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save claimed success; 2: the error was not logged";
    EXPECT_EQ(readText(file), old);
    // Nothing half-written is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{SettingsStore::kFileName});
    SettingsStore prefs(dir);
    EXPECT_EQ(prefs.getString("lan"), "en");
}

}  // namespace
}  // namespace engine
