#pragma once

#include <string>
#include <vector>

namespace engine::lua {

class State;

// The layer's own Lua scripts (event tables, routines, value types, ...).
// They form seven script bundles, read as files from the scripts folder
// (the CITY_LUA_SCRIPTS environment variable, else the source tree).
class BaseScripts {
public:
    struct Bundle {
        std::string name;       // "lua/lua_base"
        std::string directory;  // "base": scripts at base/x.lua live in it
    };

    // In load order: base, jit, json, misc, engine types, system types, reflection.
    static const std::vector<Bundle>& bundles();
    // Where the script files are.
    static std::string directory();
    // Every script file of one bundle, by name, under directory().
    static std::vector<std::string> files(const Bundle& bundle);
    // Makes the scripts readable and installs the native tables they use.
    static void install(State& state);
    // The layer's start step: runs the base scripts.
    static void start(State& state);
};

}  // namespace engine::lua
