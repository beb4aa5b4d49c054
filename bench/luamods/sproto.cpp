// sproto.core encode/decode of the Player message, packed and not.

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "../../tests/luamods/sproto/PlayerMessage.h"
#include "LuaLoopBench.h"
#include "PlayerTable.h"
#include "luamods/sproto/SprotoModule.h"

namespace {

// `player` (the data) and `Player` (the queried type) are separate names, since Lua is
// case-sensitive. The check before timing goes through encode, pack, unpack and decode, so it
// covers the four functions the loops use. Plain decoding starts from `bytes` and the unpacking
// loop from `packed`, both made once in setup.
const std::string kSetup = std::string(R"(
    local core, schema = ...
    player = )") + luabench::kPlayerTable +
                           R"(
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
    counters = { wire_bytes = #bytes, packed_bytes = #packed }
)";

// `loop` must be one of the four keys in the script's `loops` table.
void runSproto(benchmark::State& state, const char* loop) {
    luabench::LuaLoopBench bench(kSetup, [](lua_State* L) {
        luabench::pushModule(L, luaopen_sproto_core);
        // The schema comes from the helper in the tests folder, so a change made there for the
        // tests also changes what is measured here.
        std::string schema = sprototest::playerSchema();
        lua_pushlstring(L, schema.data(), schema.size());
        // Module and schema, in the order the chunk unpacks them from `...`.
        return 2;
    });
    bench.run(state, loop);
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
// main.cpp compares this case with plain cjson encoding, so its ratio includes the cost of
// packing.
BENCHMARK(BM_sproto_encode_pack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sproto_unpack_decode)->Unit(benchmark::kMillisecond)->Iterations(3);
