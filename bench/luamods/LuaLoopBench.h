#pragma once

// What the module benchmarks share: a Lua state whose setup chunk leaves a global `loops`
// table of functions that each make `n` calls, and a `counters` table of figures (sizes in
// bytes) printed beside the timing. The loops run inside Lua, so each figure is what a script
// pays per call.

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

namespace luabench {

constexpr int kCalls = 1000000;

// Pushes the table a module opener returns, as `require` would give it.
inline void pushModule(lua_State* L, lua_CFunction open) {
    lua_pushcfunction(L, open);
    lua_call(L, 0, 1);
}

class LuaLoopBench {
public:
    // Runs `setup` with the values `pushArgs(L)` pushes (it returns their count) as its `...`.
    template <class PushArgs>
    LuaLoopBench(const std::string& setup, PushArgs pushArgs) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        ok_ = luaL_loadstring(L_, setup.c_str()) == 0;
        if (ok_) {
            int args = pushArgs(L_);
            ok_ = lua_pcall(L_, args, 0, 0) == 0;
        }
        if (!ok_) error_ = lua_tostring(L_, -1);
        lua_settop(L_, 0);
    }
    ~LuaLoopBench() { lua_close(L_); }
    LuaLoopBench(const LuaLoopBench&) = delete;
    LuaLoopBench& operator=(const LuaLoopBench&) = delete;

    // Times `loops[loop]`, kCalls calls per iteration.
    void run(benchmark::State& state, const char* loop) {
        if (!ok_) {
            state.SkipWithError(error_.c_str());
            return;
        }
        for (auto _ : state) {
            if (!runLoop(loop, kCalls)) {
                state.SkipWithError(error_.c_str());
                break;
            }
        }
        state.SetItemsProcessed(state.iterations() * kCalls);
        // Seconds per call, printed with its SI prefix (e.g. "850ns").
        state.counters["per_call"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        addCounters(state);
    }

private:
    bool runLoop(const char* name, int n) {
        lua_getglobal(L_, "loops");
        lua_getfield(L_, -1, name);
        lua_pushinteger(L_, n);
        bool ok = lua_pcall(L_, 1, 0, 0) == 0;
        if (!ok) error_ = lua_tostring(L_, -1);
        lua_settop(L_, 0);
        return ok;
    }

    void addCounters(benchmark::State& state) {
        lua_getglobal(L_, "counters");
        if (lua_istable(L_, -1)) {
            lua_pushnil(L_);
            while (lua_next(L_, -2) != 0) {
                state.counters[lua_tostring(L_, -2)] = lua_tonumber(L_, -1);
                lua_pop(L_, 1);
            }
        }
        lua_settop(L_, 0);
    }

    lua_State* L_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace luabench
