// "pb" encode/decode of the Player message, looped inside Lua so each figure is
// what a script pays per call; compare with BM_cjson_* on the same data.

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.pb.h>

#include <lua.hpp>
#include <string>

#include "luamods/pb/PbModule.h"

namespace {

namespace gp = google::protobuf;

constexpr int kCalls = 1000000;

void addField(gp::DescriptorProto* message, const char* name, int number,
              gp::FieldDescriptorProto::Type type, bool repeated = false,
              const char* typeName = nullptr) {
    auto* field = message->add_field();
    field->set_name(name);
    field->set_number(number);
    field->set_type(type);
    field->set_label(repeated ? gp::FieldDescriptorProto::LABEL_REPEATED
                              : gp::FieldDescriptorProto::LABEL_OPTIONAL);
    if (typeName != nullptr) field->set_type_name(typeName);
}

// The Player schema as a serialized descriptor set, as protoc would give it.
std::string playerSchema() {
    using T = gp::FieldDescriptorProto;
    gp::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("player.proto");
    file->set_syntax("proto3");
    auto* pos = file->add_message_type();
    pos->set_name("Pos");
    addField(pos, "x", 1, T::TYPE_INT32);
    addField(pos, "y", 2, T::TYPE_INT32);
    auto* friendType = file->add_message_type();
    friendType->set_name("Friend");
    addField(friendType, "id", 1, T::TYPE_INT32);
    addField(friendType, "name", 2, T::TYPE_STRING);
    auto* player = file->add_message_type();
    player->set_name("Player");
    addField(player, "id", 1, T::TYPE_INT32);
    addField(player, "name", 2, T::TYPE_STRING);
    addField(player, "level", 3, T::TYPE_INT32);
    addField(player, "exp", 4, T::TYPE_INT64);
    addField(player, "gold", 5, T::TYPE_INT32);
    addField(player, "vip", 6, T::TYPE_INT32);
    addField(player, "pos", 7, T::TYPE_MESSAGE, false, ".Pos");
    addField(player, "items", 8, T::TYPE_INT32, true);
    addField(player, "friends", 9, T::TYPE_MESSAGE, true, ".Friend");
    addField(player, "motto", 10, T::TYPE_STRING);
    return set.SerializeAsString();
}

const char* const kSetup = R"(
    local pb, schema = ...
    assert(pb.load(schema))
    local player = {
        id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210,
        gold = 150000, vip = 3, pos = { x = 1024, y = 768 },
        items = {101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120},
        friends = { {id=2001,name="Mei"}, {id=2002,name="Oskar"}, {id=2003,name="Ravi"} },
        motto = "Build the harbour before the storm season",
    }
    local encode, decode = pb.encode, pb.decode
    local bytes = encode("Player", player)
    assert(decode("Player", bytes).friends[3].name == "Ravi")
    loops = {
        encode = function(n) for _ = 1, n do encode("Player", player) end end,
        decode = function(n) for _ = 1, n do decode("Player", bytes) end end,
    }
    size = #bytes
)";

// A Lua state with "pb", the Player schema, table and bytes, and the loops.
class PbBench {
public:
    PbBench() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        ok_ = luaL_loadstring(L_, kSetup) == 0;
        if (ok_) {
            lua_pushcfunction(L_, luaopen_pb);
            lua_call(L_, 0, 1);
            std::string schema = playerSchema();
            lua_pushlstring(L_, schema.data(), schema.size());
            ok_ = lua_pcall(L_, 2, 0, 0) == 0;
        }
        if (!ok_) error_ = lua_tostring(L_, -1);
        lua_settop(L_, 0);
    }
    ~PbBench() { lua_close(L_); }
    PbBench(const PbBench&) = delete;
    PbBench& operator=(const PbBench&) = delete;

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

void runPb(benchmark::State& state, const char* loop) {
    PbBench bench;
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
    state.counters["wire_bytes"] = bench.size();
}

void BM_pb_encode(benchmark::State& state) {
    runPb(state, "encode");
}
void BM_pb_decode(benchmark::State& state) {
    runPb(state, "decode");
}

}  // namespace

BENCHMARK(BM_pb_encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_pb_decode)->Unit(benchmark::kMillisecond)->Iterations(3);
