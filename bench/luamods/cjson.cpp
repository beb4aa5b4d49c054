// The baseline for the Lua module benchmarks: cjson encoding and decoding the
// same Player table as JSON, looped inside Lua like the others.

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

extern "C" int luaopen_cjson(lua_State* L);

namespace {

constexpr int kCalls = 1000000;

const char* const kSetup = R"(
    local cjson = ...
    local player = {
        id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210,
        gold = 150000, vip = 3, pos = { x = 1024, y = 768 },
        items = {101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120},
        friends = { {id=2001,name="Mei"}, {id=2002,name="Oskar"}, {id=2003,name="Ravi"} },
        motto = "Build the harbour before the storm season",
    }
    local encode, decode = cjson.encode, cjson.decode
    local text = encode(player)
    assert(decode(text).friends[3].name == "Ravi")
    loops = {
        encode = function(n) for _ = 1, n do encode(player) end end,
        decode = function(n) for _ = 1, n do decode(text) end end,
    }
    size = #text
)";

// A Lua state with cjson, the Player table, its JSON text and the loops.
class CjsonBench {
public:
    CjsonBench() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        ok_ = luaL_loadstring(L_, kSetup) == 0;
        if (ok_) {
            lua_pushcfunction(L_, luaopen_cjson);
            lua_call(L_, 0, 1);
            ok_ = lua_pcall(L_, 1, 0, 0) == 0;
        }
        if (!ok_) error_ = lua_tostring(L_, -1);
        lua_settop(L_, 0);
    }
    ~CjsonBench() { lua_close(L_); }
    CjsonBench(const CjsonBench&) = delete;
    CjsonBench& operator=(const CjsonBench&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    int size() {
        lua_getglobal(L_, "size");
        int n = static_cast<int>(lua_tointeger(L_, -1));
        lua_settop(L_, 0);
        return n;
    }

    bool runLoop(const char* name, int n) {
        lua_getglobal(L_, "loops");
        lua_getfield(L_, -1, name);
        lua_pushinteger(L_, n);
        bool ok = lua_pcall(L_, 1, 0, 0) == 0;
        if (!ok) error_ = lua_tostring(L_, -1);
        lua_settop(L_, 0);
        return ok;
    }

private:
    lua_State* L_;
    bool ok_ = false;
    std::string error_;
};

void runCjson(benchmark::State& state, const char* loop) {
    CjsonBench bench;
    if (!bench.ok()) {
        state.SkipWithError(bench.error().c_str());
        return;
    }
    for (auto _ : state) {
        if (!bench.runLoop(loop, kCalls)) {
            state.SkipWithError(bench.error().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    // Seconds per call, printed with its SI prefix (e.g. "850ns").
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["json_bytes"] = bench.size();
}

void BM_cjson_encode(benchmark::State& state) {
    runCjson(state, "encode");
}
void BM_cjson_decode(benchmark::State& state) {
    runCjson(state, "decode");
}

}  // namespace

BENCHMARK(BM_cjson_encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_cjson_decode)->Unit(benchmark::kMillisecond)->Iterations(3);
