#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "luamods/sproto/SprotoModule.h"

namespace sprototest {

// "0300 1C00" -> bytes; spaces are ignored.
std::string fromHex(const std::string& hex);
// bytes -> "03001C00", upper case, no spaces.
std::string toHex(const std::string& bytes);

// A real LuaJIT state with the module loaded as global `core` and a few helpers:
// diff(a, b) returns "" for deep-equal values, else the first differing path.
class SprotoLua : public ::testing::Test {
protected:
    SprotoLua();
    ~SprotoLua() override;

    void setBytes(const char* name, const std::string& bytes);
    // Loads a schema into globals: `sp` and one type handle per listed type name.
    void loadSchema(const std::string& schema, const std::vector<std::string>& types);
    // Runs a chunk and returns its results as text (strings raw, numbers via tostring,
    // other values as their type name); a Lua error fails the test.
    std::vector<std::string> run(const std::string& code);
    // Runs a chunk that must raise; returns the error message without the chunk position.
    std::string error(const std::string& code);

    lua_State* L;
};

}  // namespace sprototest
