// sproto.core encode/decode of the Player message, looped inside Lua so each figure is what a
// script pays per call.

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "../../tests/luamods/sproto/PlayerMessage.h"
#include "luamods/sproto/SprotoModule.h"

namespace {

constexpr int kCalls = 1000000;

// A Lua state holding the schema, the Player table and its encoded/packed bytes, plus
// loop functions that each make `n` calls.
class SprotoBench {
public:
    SprotoBench() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        luaopen_sproto_core(L_);
        lua_setglobal(L_, "core");
        std::string schema = sprototest::playerSchema();
        lua_pushlstring(L_, schema.data(), schema.size());
        lua_setglobal(L_, "schema");
        std::string setup = std::string("player = ") + sprototest::kPlayerTable + R"(
            local core = core
            local Player = core.querytype(assert(core.newproto(schema)), "Player")
            local encode, decode, pack, unpack = core.encode, core.decode, core.pack, core.unpack
            local bytes = encode(Player, player)
            local packed = pack(bytes)
            assert(decode(Player, unpack(packed)).friends[3].name == "Ravi")
            loops = {
                encode = function(n) for _ = 1, n do encode(Player, player) end end,
                decode = function(n) for _ = 1, n do decode(Player, bytes) end end,
                encode_pack = function(n) for _ = 1, n do pack(encode(Player, player)) end end,
                unpack_decode = function(n) for _ = 1, n do decode(Player, unpack(packed)) end end,
            }
            sizes = {#bytes, #packed}
        )";
        ok_ = luaL_dostring(L_, setup.c_str()) == 0;
        if (!ok_) error_ = lua_tostring(L_, -1);
    }
    ~SprotoBench() { lua_close(L_); }
    SprotoBench(const SprotoBench&) = delete;
    SprotoBench& operator=(const SprotoBench&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    int size(int which) {
        lua_getglobal(L_, "sizes");
        lua_rawgeti(L_, -1, which);
        int n = int(lua_tointeger(L_, -1));
        lua_pop(L_, 2);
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

void runSproto(benchmark::State& state, const char* loop) {
    SprotoBench bench;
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
        benchmark::Counter(double(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["wire_bytes"] = bench.size(1);
    state.counters["packed_bytes"] = bench.size(2);
}

void BM_sproto_encode(benchmark::State& state) {
    runSproto(state, "encode");
}
void BM_sproto_decode(benchmark::State& state) {
    runSproto(state, "decode");
}
void BM_sproto_encode_pack(benchmark::State& state) {
    runSproto(state, "encode_pack");
}
void BM_sproto_unpack_decode(benchmark::State& state) {
    runSproto(state, "unpack_decode");
}

}  // namespace

BENCHMARK(BM_sproto_encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sproto_decode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sproto_encode_pack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sproto_unpack_decode)->Unit(benchmark::kMillisecond)->Iterations(3);
