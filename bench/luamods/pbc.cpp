// protobuf.c encode and decode of the Player message, driven from Lua the
// way the script-side wrapper calls the C functions.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "LuaLoopBench.h"
#include "PlayerTable.h"
#include "luamods/protobuf_c/luaopen_protobuf_c.h"
#include "pbc_player_desc.h"

namespace city::luamods::pbc::bench {
namespace {

// Encoding walks the Lua table and picks a writer from a cached type code. The code is split in
// two: 134 would give 134 % 128 = 6 and true, meaning a repeated message, so one submessage is
// written per element. `write` is declared before its body because nested messages call it again.
// `encode` deletes the message after copying it to a string, which matters over a long loop.
// `assert(code ~= 0, key)` stops on a key the schema does not know.
const std::string kDriver = R"lua(
local c = protobuf.c
local env = c._env_new()
-- the collector frees env when dropped, so it must stay reachable
PBC_GC = c._gc(env)
c._env_register(env, DESC)

-- code and sub-type per (type, key), looked up once as the wrapper does
local fields = setmetatable({}, { __index = function(all, typename)
    local byKey = setmetatable({}, { __index = function(t, key)
        local code, sub = c._env_type(env, typename, key)
        assert(code ~= 0, key)
        local info = { code % 128, code >= 128, sub }
        t[key] = info
        return info
    end })
    all[typename] = byKey
    return byKey
end })

local write
local writers = {
    [1] = c._wmessage_integer,
    [2] = c._wmessage_real,
    [3] = function(m, k, v) c._wmessage_integer(m, k, v and 1 or 0) end,
    [4] = c._wmessage_string,
    [5] = c._wmessage_string,
    [7] = c._wmessage_int64,
    [8] = c._wmessage_int32,
    [9] = c._wmessage_string,
    [10] = c._wmessage_int52,
    [11] = c._wmessage_uint52,
}
local wmessage_message = c._wmessage_message

write = function(m, typename, tbl)
    local info = fields[typename]
    for k, v in pairs(tbl) do
        local f = info[k]
        local code = f[1]
        if code == 6 then
            if f[2] then
                for i = 1, #v do write(wmessage_message(m, k), f[3], v[i]) end
            else
                write(wmessage_message(m, k), f[3], v)
            end
        else
            local w = writers[code]
            if f[2] then
                for i = 1, #v do w(m, k, v[i]) end
            else
                w(m, k, v)
            end
        end
    end
end

local wmessage_new, buffer_string, wmessage_delete =
    c._wmessage_new, c._wmessage_buffer_string, c._wmessage_delete
function encode(typename, tbl)
    local m = wmessage_new(env, typename)
    write(m, typename, tbl)
    local s = buffer_string(m)
    wmessage_delete(m)
    return s
end

local cdecode = c._decode
local function sub(typename, bytes)
    local t = {}
    if not cdecode(env, sub, t, typename, bytes) then error(c._last_error(env)) end
    return t
end
function decode(typename, bytes) return sub(typename, bytes) end

PLAYER = )lua" + std::string(luabench::kPlayerTable) +
                            R"lua(
BYTES = encode('Player', PLAYER)

-- a decode must give back the same data before it is timed
local back = decode('Player', BYTES)
assert(back.exp == PLAYER.exp and back.pos.y == 768 and #back.items == 20)
assert(back.friends[3].name == 'Ravi' and back.motto == PLAYER.motto)

loops = {
    encode = function(n)
        local p = PLAYER
        for _ = 1, n do encode('Player', p) end
    end,
    decode = function(n)
        local b = BYTES
        for _ = 1, n do decode('Player', b) end
    end,
}
counters = { wire_bytes = #BYTES }
)lua";

// Builds a new Lua state setup per case and runs one named entry of the script's `loops` table;
// `loop` must be a key that kDriver defines.
void runLoop(benchmark::State& state, const char* loop) {
    luabench::LuaLoopBench bench(kDriver, [](lua_State* L) {
        // Opened with no arguments and no results: the driver finds the functions through the
        // global `protobuf.c`, so this has to run before the chunk.
        lua_pushcfunction(L, luaopen_protobuf_c);
        lua_call(L, 0, 0);
        // sizeof gives the byte count because the descriptor is an array here; with a pointer it
        // would give the pointer's size. The explicit length also keeps zero bytes.
        lua_pushlstring(L, reinterpret_cast<const char*>(kPlayerDescriptorSet),
                        sizeof(kPlayerDescriptorSet));
        lua_setglobal(L, "DESC");
        // Nothing is passed through `...`; the chunk reads its inputs from the globals `protobuf`
        // and `DESC`.
        return 0;
    });
    bench.run(state, loop);
}

void BM_pbc_encode(benchmark::State& state) {
    runLoop(state, "encode");
}
// The bytes decoded here were made once by the driver's own `encode` during setup, so no encoding
// is in the timed loop.
void BM_pbc_decode(benchmark::State& state) {
    runLoop(state, "decode");
}

// Each iteration is one Lua loop of a million calls.
BENCHMARK(BM_pbc_encode)->Unit(benchmark::kMillisecond)->Iterations(3);
// The registered name is the bare function name without the namespace, which is how main.cpp finds
// "BM_pbc_decode/iterations:3".
BENCHMARK(BM_pbc_decode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace city::luamods::pbc::bench
