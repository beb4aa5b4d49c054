/*
 * Checks where a State gets its scripts from: an installed reader is asked first, then the search
 * paths on disk. The fixture puts one module in both places, one on disk only and others in the
 * reader only, with different return values, so a result shows which source served it. The reader
 * also records the names it is asked for, which shows when a script is read again.
 */
#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using engine::lua::Error;
using engine::lua::State;

// Serves scripts from memory and records what it was asked for.
class MemoryReader : public engine::lua::ScriptReader {
public:
    // Records the name before looking it up, so misses count too. nullopt means "not here" and
    // sends the State on to its search paths.
    std::optional<std::string> read(const std::string& fileName) override {
        asked.push_back(fileName);
        auto it = files.find(fileName);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
};

class ScriptReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the directory, so tests running side by side do not delete
        // each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("lua_reader_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir / "mod");
        std::ofstream(dir / "mod" / "both.lua") << "return 'loose both'";
        std::ofstream(dir / "mod" / "loose.lua") << "return 'loose only'";
        reader = std::make_shared<MemoryReader>();
        reader->files["mod/both.lua"] = "return 'reader both'";
        reader->files["Main.lua"] = "ran = (ran or 0) + 1 return 'main'";
        reader->files["bad.lua"] = "return +";
        state.setReader(reader);
        state.addSearchPath(dir.string());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::shared_ptr<MemoryReader> reader;
    State state;
};

TEST_F(ScriptReaderTest, RequireAsksTheReaderBeforeTheSearchPaths) {
    struct Case {
        const char* module;
        const char* expected;
    };
    const Case cases[] = {{"mod.both", "reader both"}, {"mod.loose", "loose only"}};
    for (const auto& c : cases) {
        EXPECT_EQ(state.doString(std::string("return require '") + c.module + "'")[0].asString(),
                  c.expected)
            << c.module;
    }
    // Dots became slashes and ".lua" was added; loose was asked for here before it was found on
    // disk.
    EXPECT_EQ(reader->asked, (std::vector<std::string>{"mod/both.lua", "mod/loose.lua"}));
    // Loaded once: the native require returns the same module value.
    EXPECT_EQ(state.require("mod.both").asString(), "reader both");
    EXPECT_EQ(reader->asked.size(), 2u);
}

TEST_F(ScriptReaderTest, DoFileReadsThroughTheReaderAndReportsMisses) {
    EXPECT_EQ(state.doFile("Main.lua")[0].asString(), "main");
    // The extension may be left out. Unlike require, doFile runs the script again, so ran reaches
    // 2.
    EXPECT_EQ(state.doFile("Main")[0].asString(), "main");
    EXPECT_EQ(state.get("ran").asNumber(), 2);
    EXPECT_EQ(state.readScript("mod/loose.lua").value_or(""), "return 'loose only'");
    EXPECT_FALSE(state.readScript("nothing.lua").has_value());
    EXPECT_THROW(state.doFile("nothing.lua"), Error);
    try {
        state.doString("require 'bad'");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("bad.lua:1: unexpected symbol"), std::string::npos)
            << e.what();
    }
    try {
        state.doString("require 'absent.thing'");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "no script 'absent/thing.lua' in the reader or the search paths"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
