/*
 * Exercises a typed key-value store that persists to one JSON file: round trips, defaults, damaged
 * input, failed saves and change watchers. Most tests write through one store, let it go out of
 * scope so its destructor saves, then open a second store on the same directory to see what
 * reached the disk. The fixture gives each test its own temporary directory, and log output is
 * captured where the wording of a report matters. The watcher tests at the end use stores that are
 * not opened on a file.
 */
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/Log.h"
#include "support/Files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using ::test::readText;
using ::test::writeText;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable
        // string, and afterwards it holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / SettingsStore::kFileName;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Parses the file independently of the store, so tests can check the JSON types as written;
    // text that is not valid JSON throws and fails the test.
    nlohmann::json savedJson() const { return nlohmann::json::parse(readText(file)); }

    fs::path dir;
    fs::path file;
};

TEST_F(SettingsStoreTest, ValuesSurviveAReopenWithTheirTypes) {
    {
        SettingsStore prefs(dir);
        prefs.setInt("CityClient_BackSound", 0);
        // The smallest int is spelled as a subtraction because 2147483648 does not fit an int, so
        // negating that literal would not give an int expression.
        prefs.setInt("big", -2147483647 - 1);
        prefs.setFloat("volume", 0.1f);
        prefs.setFloat("whole", 2.0f);
        prefs.setString("lan", "tr");
        prefs.setString("empty", "");
    }  // saved on destruction
    // A new store has only the file to read from, so the values below come from disk and not from
    // the first store's memory.
    SettingsStore prefs(dir);
    EXPECT_EQ(prefs.getInt("CityClient_BackSound", 1), 0);
    EXPECT_EQ(prefs.getInt("big"), -2147483647 - 1);
    EXPECT_EQ(prefs.getFloat("volume"), 0.1f);
    EXPECT_EQ(prefs.getFloat("whole"), 2.0f);
    EXPECT_EQ(prefs.getString("lan"), "tr");
    // An empty string counts as a stored value: the key exists and the default "x" is not used.
    EXPECT_TRUE(prefs.has("empty"));
    EXPECT_EQ(prefs.getString("empty", "x"), "");

    auto doc = savedJson();
    EXPECT_TRUE(doc["CityClient_BackSound"].is_number_integer());
    EXPECT_TRUE(doc["volume"].is_number_float());
    EXPECT_TRUE(doc["whole"].is_number_float()) << "2.0f must not come back as an int";
    EXPECT_TRUE(doc["lan"].is_string());
    // The float must be written in its short form. Widened to double, 0.1f would print as
    // 0.10000000149011612, which still reads back equal but is poor to read in the file.
    EXPECT_NE(readText(file).find("\"volume\": 0.1,"), std::string::npos) << readText(file);
}

struct WrongTypeCase {
    const char* name;
    void (*store)(SettingsStore&);
};

// Reads never convert between types, not even from 7 to 7.0 or from "7" to 7. Each case stores one
// type under the same key and reads it as all three; only the matching getter may return the
// value.
TEST_F(SettingsStoreTest, ReadingAsAnotherTypeGivesTheDefault) {
    const WrongTypeCase cases[] = {
        {"int", [](SettingsStore& p) { p.setInt("k", 7); }},
        {"float", [](SettingsStore& p) { p.setFloat("k", 7.5f); }},
        {"string", [](SettingsStore& p) { p.setString("k", "7"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore prefs;
        c.store(prefs);
        std::string type = c.name;
        EXPECT_EQ(prefs.getInt("k", -1), type == "int" ? 7 : -1);
        EXPECT_EQ(prefs.getFloat("k", -1.0f), type == "float" ? 7.5f : -1.0f);
        EXPECT_EQ(prefs.getString("k", "d"), type == "string" ? "7" : "d");
    }
}

TEST_F(SettingsStoreTest, MissingKeysGiveDefaults) {
    SettingsStore prefs(dir);
    EXPECT_FALSE(prefs.has("lan"));
    EXPECT_EQ(prefs.getInt("CityClient_SoundEffect", 1), 1);
    EXPECT_EQ(prefs.getFloat("f", 3.5f), 3.5f);
    EXPECT_EQ(prefs.getString("lan", "en"), "en");
    EXPECT_FALSE(fs::exists(file)) << "opening must not create the file";
}

TEST_F(SettingsStoreTest, ReplacingAValueChangesItsType) {
    {
        SettingsStore prefs(dir);
        prefs.setInt("k", 3);
        // A key has one slot whatever the type, so the string displaces the int instead of sitting
        // beside it; the int getter then falls back to its default.
        prefs.setString("k", "three");
    }
    SettingsStore prefs(dir);
    EXPECT_EQ(prefs.getInt("k", -1), -1);
    EXPECT_EQ(prefs.getString("k"), "three");
}

TEST_F(SettingsStoreTest, DeletesArePersisted) {
    {
        SettingsStore prefs(dir);
        prefs.setInt("a", 1);
        prefs.setInt("b", 2);
        prefs.setInt("c", 3);
        // Saving first leaves the store clean, so the dirty flag checked below can only come from
        // the removals.
        ASSERT_TRUE(prefs.save());
        prefs.remove("b");
        // Removing an absent key is harmless.
        prefs.remove("never-there");
        EXPECT_FALSE(prefs.has("b"));
        EXPECT_TRUE(prefs.isDirty());
    }
    {
        SettingsStore prefs(dir);
        EXPECT_TRUE(prefs.has("a"));
        EXPECT_FALSE(prefs.has("b"));
        EXPECT_TRUE(prefs.has("c"));
        // The clear is written out by this store's destructor. The file then holds an empty
        // object; it is not deleted.
        prefs.clear();
        EXPECT_FALSE(prefs.has("a"));
    }
    SettingsStore prefs(dir);
    EXPECT_FALSE(prefs.has("a"));
    EXPECT_FALSE(prefs.has("c"));
    EXPECT_EQ(savedJson(), nlohmann::json::object());
}

TEST_F(SettingsStoreTest, SaveCreatesAMissingDataDirectory) {
    SettingsStore prefs(dir / "nested" / "data");
    prefs.setString("lan", "ru");
    ASSERT_TRUE(prefs.save());
    EXPECT_FALSE(prefs.isDirty());
    EXPECT_EQ(SettingsStore(dir / "nested" / "data").getString("lan"), "ru");
}

// One damaged file: its contents, and the reason text the log message must give for rejecting it.
struct CorruptCase {
    const char* name;
    std::string contents;
    const char* reason;
};

// Nested arrays a settings store never writes; a recursive walk of them
// would run out of stack at start-up.
std::string deeplyNested() {
    // The prefix before the first bracket is 8 bytes long, so the 512th bracket is byte 520
    // counting from 1. With the enclosing object it opens level 513, the first one past the limit
    // of 512, which is the position the expected message names.
    return "{\"lan\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
}

TEST_F(SettingsStoreTest, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    const CorruptCase cases[] = {
        {"truncated", "{\"lan\": \"e", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"binary", "\x01\x02\xff", "not valid JSON"},
        {"array", "[1, 2]", "not a JSON object"},
        {"number", "42", "not a JSON object"},
        {"deeplyNested", deeplyNested(), "nested deeper than 512 levels at byte 520"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(file, c.contents);
        // This file is left in place between cases, so from the second case on the move must also
        // replace an older set-aside file.
        fs::path aside = dir / "prefs.json.corrupt";
        // The capture has to start before the store is constructed, because the file is read and
        // the message logged while opening.
        log::ScopedCapture capture;
        {
            SettingsStore prefs(dir);
            EXPECT_FALSE(prefs.has("lan"));
            // The damaged file is moved away on opening, before anything is saved, so its contents
            // survive for the comparison with the aside file below.
            EXPECT_FALSE(fs::exists(file));
            prefs.setString("lan", "en");
        }
        EXPECT_TRUE(capture->contains(
            fmt::format("prefs: corrupt settings file {} ({}); moved to {}, starting with no "
                        "settings",
                        file.string(), c.reason, aside.string())))
            << fmt::format("{}", fmt::join(capture->texts(), "\n"));
        EXPECT_EQ(readText(aside), c.contents);
        EXPECT_EQ(SettingsStore(dir).getString("lan"), "en")
            << "a fresh file replaces the corrupt one";
        fs::remove(file);
    }
}

TEST_F(SettingsStoreTest, UnsupportedEntriesAreSkippedAndTheRestLoaded) {
    // The two huge values lie outside the 32-bit int range, whose limits are -2147483648 and
    // 2147483647, so they are skipped rather than wrapped or clamped.
    writeText(file,
              R"({"lan": "de", "list": [1], "flag": true, "none": null, "huge": 3000000000,
                  "neg": -3000000000, "ok": 5})");
    log::ScopedCapture capture;
    SettingsStore prefs(dir);
    EXPECT_EQ(prefs.getString("lan"), "de");
    EXPECT_EQ(prefs.getInt("ok"), 5);
    for (const char* key : {"list", "flag", "none", "huge", "neg"}) {
        EXPECT_FALSE(prefs.has(key)) << key;
    }
    EXPECT_TRUE(
        capture->contains("prefs: ignoring setting \"huge\" of unsupported value 3000000000"));
    EXPECT_TRUE(capture->contains("prefs: ignoring setting \"list\" of unsupported value (array)"));
    // A bad entry costs only itself: the file as a whole is valid JSON with an object at the top,
    // so it is not set aside.
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}

struct FailedWriteCase {
    const char* name;
    fs::path blocker;  // relative to the data directory, made a directory
};

// A directory is put where the save needs a file, once at the temporary path and once at the final
// path, so both stages of writing can fail. A failed save must keep the old file and the pending
// changes.
TEST_F(SettingsStoreTest, AFailedSaveKeepsThePreviousFileAndReportsFailure) {
    const FailedWriteCase cases[] = {
        {"temporary file blocked", "prefs.json.tmp"},
        {"target is a directory", "prefs.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string before;
        // When the blocker takes the settings file's own path there can be no earlier file, so
        // "before" stays empty and the comparison further down is skipped.
        if (c.blocker != SettingsStore::kFileName) {
            SettingsStore prefs(dir);
            prefs.setString("lan", "en");
            ASSERT_TRUE(prefs.save());
            before = readText(file);
        }
        fs::create_directory(dir / c.blocker);

        log::ScopedCapture capture;
        SettingsStore prefs;
        prefs.open(file);
        prefs.setString("lan", "fr");
        EXPECT_FALSE(prefs.save());
        EXPECT_TRUE(prefs.isDirty()) << "unsaved changes stay pending";
        bool logged = false;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (auto& text : capture->texts())
            logged |= text.rfind("prefs: cannot ", 0) == 0;
        EXPECT_TRUE(logged) << fmt::format("{}", fmt::join(capture->texts(), "\n"));
        if (!before.empty()) {
            EXPECT_EQ(readText(file), before);
        }
        EXPECT_TRUE(fs::is_directory(dir / c.blocker)) << "the blocker is not ours to remove";
        fs::remove_all(dir / c.blocker);
        // Nothing is set again before this retry; it writes "fr" from the changes the failed save
        // left pending.
        EXPECT_TRUE(prefs.save()) << "a later save succeeds once the path is free";
        EXPECT_EQ(SettingsStore(dir).getString("lan"), "fr");
    }
}

TEST(SettingsStoreWatch, WatchersHearEveryChangedKeyUntilTheirWatchEnds) {
    SettingsStore store;
    // Set before anyone watches, so this change goes unheard, yet the key is still reported when
    // clear removes it.
    store.setInt("before", 1);
    std::vector<std::string> heard;
    // Held by pointer so that the test can end the watch early with reset while the store lives
    // on.
    auto watch = std::make_unique<SettingsStore::Watch>(
        store.watch([&heard](std::string_view key) { heard.emplace_back(key); }));
    store.setInt("a", 1);
    store.setFloat("b", 2.0f);
    store.setString("a", "x");
    store.remove("missing");
    store.remove("b");
    store.clear();
    // The first three entries are the sets, then comes the removal of "b". Removing "missing"
    // changes nothing and is not reported. The clear reports each key still present, here "a" and
    // "before".
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a", "b", "a", "before"}));
    watch.reset();
    store.setInt("after", 1);
    EXPECT_EQ(heard.size(), 6u);
}

TEST(SettingsStoreWatch, AWatchOutlivingItsStoreEndsQuietly) {
    int calls = 0;
    // Declared outside the store's scope so that it is destroyed after the store; ending it then
    // must not reach into the dead store.
    SettingsStore::Watch watch;
    {
        SettingsStore store;
        watch = store.watch([&calls](std::string_view) { ++calls; });
        store.setInt("k", 1);
    }
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
