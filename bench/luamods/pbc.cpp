// protobuf.c encode and decode of the Player message, driven from Lua the
// way the script-side wrapper calls the C functions.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "luamods/protobuf_c/luaopen_protobuf_c.h"
#include "pbc_player_desc.h"

namespace city::pbc::bench {
namespace {

constexpr int kCalls = 1000000;

const char* kDriver = R"lua(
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

PLAYER = {
    id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210, gold = 150000,
    vip = 3, pos = { x = 1024, y = 768 },
    items = { 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
              117, 118, 119, 120 },
    friends = { { id = 2001, name = "Mei" }, { id = 2002, name = "Oskar" },
                { id = 2003, name = "Ravi" } },
    motto = "Build the harbour before the storm season",
}
BYTES = encode('Player', PLAYER)

-- a decode must give back the same data before it is timed
local back = decode('Player', BYTES)
assert(back.exp == PLAYER.exp and back.pos.y == 768 and #back.items == 20)
assert(back.friends[3].name == 'Ravi' and back.motto == PLAYER.motto)

function loop_encode(n)
    local p = PLAYER
    for _ = 1, n do encode('Player', p) end
end
function loop_decode(n)
    local b = BYTES
    for _ = 1, n do decode('Player', b) end
end
)lua";

struct Closer {
    void operator()(lua_State* L) const { lua_close(L); }
};

std::unique_ptr<lua_State, Closer> openState(benchmark::State& state) {
    std::unique_ptr<lua_State, Closer> owned(luaL_newstate());
    lua_State* L = owned.get();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_protobuf_c);
    lua_call(L, 0, 0);
    lua_pushlstring(L, reinterpret_cast<const char*>(kPlayerDescriptorSet),
                    sizeof(kPlayerDescriptorSet));
    lua_setglobal(L, "DESC");
    if (luaL_dostring(L, kDriver)) {
        state.SkipWithError(lua_tostring(L, -1));
        return nullptr;
    }
    return owned;
}

void runLoop(benchmark::State& state, const char* loop) {
    auto owned = openState(state);
    if (!owned) return;
    lua_State* L = owned.get();
    for (auto _ : state) {
        lua_getglobal(L, loop);
        lua_pushinteger(L, kCalls);
        if (lua_pcall(L, 1, 0, 0)) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    // Seconds per call, printed with its SI prefix.
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_getglobal(L, "BYTES");
    state.counters["wire_bytes"] = static_cast<double>(lua_objlen(L, -1));
    lua_pop(L, 1);
}

void BM_pbc_encode(benchmark::State& state) {
    runLoop(state, "loop_encode");
}
void BM_pbc_decode(benchmark::State& state) {
    runLoop(state, "loop_decode");
}

// Each iteration is one Lua loop of a million calls.
BENCHMARK(BM_pbc_encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_pbc_decode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace city::pbc::bench
