// The baseline for the Lua module benchmarks: cjson encoding and decoding the
// same Player table as JSON, looped inside Lua like the others.

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "LuaLoopBench.h"
#include "PlayerTable.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace {

const std::string kSetup = std::string(R"(
    local cjson = ...
    local player = )") + luabench::kPlayerTable +
                           R"(
    local encode, decode = cjson.encode, cjson.decode
    local text = encode(player)
    assert(decode(text).friends[3].name == "Ravi")
    loops = {
        encode = function(n) for _ = 1, n do encode(player) end end,
        decode = function(n) for _ = 1, n do decode(text) end end,
    }
    counters = { json_bytes = #text }
)";

void runCjson(benchmark::State& state, const char* loop) {
    luabench::LuaLoopBench bench(kSetup, [](lua_State* L) {
        luabench::pushModule(L, luaopen_cjson);
        return 1;
    });
    bench.run(state, loop);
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
