#pragma once

#include <string>

struct lua_State;

namespace engine::lua {
class State;
}

namespace city {

// The scripts' logging functions print_log, print_warning and print_error:
// any number of values, rendered on one line four spaces apart, tables shown
// four levels deep.
class LuaLog {
public:
    static constexpr int kMaxDepth = 4;

    static void OpenLibs(engine::lua::State& state);
    static void OpenLibs(lua_State* L);
    // Every value on the stack, first to last. Leaves the stack as it was.
    static std::string FormatPrint(lua_State* L);
    // One value; tables at `depth` 4 or more are "{...}".
    static std::string PrintVariable(lua_State* L, int index, int depth);
};

}  // namespace city
