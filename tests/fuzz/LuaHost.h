#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace fuzz {

// One interpreter for a whole fuzzing run, with a native module open as a
// global. Raised script errors are expected outcomes; a failing set-up is not.
class LuaHost {
public:
    LuaHost(lua_CFunction open, const char* global);
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    void setBytes(const char* global, const std::string& bytes);
    // Runs set-up code; stops the run if it raises.
    void run(const std::string& code);
    // Calls the global function `fn`(selector, bytes) protected; true when it
    // returned, false when it raised a Lua error. A returned string is a
    // broken invariant and stops the run.
    bool call(const char* fn, int selector, const std::uint8_t* data, std::size_t size);

private:
    lua_State* L_;
};

std::string readFile(const char* path);

}  // namespace fuzz
