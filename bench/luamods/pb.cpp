// "pb" encode/decode of the Player message; compare with BM_cjson_* on the same data.

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.pb.h>

#include <lua.hpp>
#include <string>

#include "LuaLoopBench.h"
#include "PlayerTable.h"
#include "luamods/pb/PbModule.h"

namespace {

namespace gp = google::protobuf;

// Appends one field to `message`. The defaults describe a single scalar field; lists pass
// `repeated`, and message-typed fields also pass the name of their type.
void addField(gp::DescriptorProto* message, const char* name, int number,
              gp::FieldDescriptorProto::Type type, bool repeated = false,
              const char* typeName = nullptr) {
    auto* field = message->add_field();
    field->set_name(name);
    field->set_number(number);
    field->set_type(type);
    field->set_label(repeated ? gp::FieldDescriptorProto::LABEL_REPEATED
                              : gp::FieldDescriptorProto::LABEL_OPTIONAL);
    // Scalar fields leave the type name unset, because a descriptor uses it just for fields whose
    // type is declared elsewhere.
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
    // The test value 9876543210 is above 2147483647, the largest int32, so `exp` has to be a
    // 64-bit field while 150000 for `gold` fits the smaller type.
    addField(player, "exp", 4, T::TYPE_INT64);
    addField(player, "gold", 5, T::TYPE_INT32);
    addField(player, "vip", 6, T::TYPE_INT32);
    // The leading dot makes the name absolute. The file sets no package, so ".Pos" is the message
    // named "Pos" above; adding a package would mean changing this name and ".Friend".
    addField(player, "pos", 7, T::TYPE_MESSAGE, false, ".Pos");
    addField(player, "items", 8, T::TYPE_INT32, true);
    addField(player, "friends", 9, T::TYPE_MESSAGE, true, ".Friend");
    addField(player, "motto", 10, T::TYPE_STRING);
    return set.SerializeAsString();
}

// The chunk takes the module and the schema through `...`, and the table constructor is spliced in
// right after `local player = `. One encode and decode is checked before the loops exist, so a
// broken schema fails in setup. `loops` and `counters` are globals and stay reachable after the
// chunk returns, while the loops keep their functions as upvalues.
const std::string kSetup = std::string(R"(
    local pb, schema = ...
    assert(pb.load(schema))
    local player = )") + luabench::kPlayerTable +
                           R"(
    local encode, decode = pb.encode, pb.decode
    local bytes = encode("Player", player)
    assert(decode("Player", bytes).friends[3].name == "Ravi")
    loops = {
        encode = function(n) for _ = 1, n do encode("Player", player) end end,
        decode = function(n) for _ = 1, n do decode("Player", bytes) end end,
    }
    counters = { wire_bytes = #bytes }
)";

void runPb(benchmark::State& state, const char* loop) {
    luabench::LuaLoopBench bench(kSetup, [](lua_State* L) {
        luabench::pushModule(L, luaopen_pb);
        std::string schema = playerSchema();
        // The explicit length keeps zero bytes inside the serialized schema. Lua copies the bytes,
        // so the local string may go when the lambda ends.
        lua_pushlstring(L, schema.data(), schema.size());
        // The two values, module then schema, match `local pb, schema = ...` in the chunk, so
        // their push order matters.
        return 2;
    });
    bench.run(state, loop);
}

void BM_pb_encode(benchmark::State& state) {
    runPb(state, "encode");
}
void BM_pb_decode(benchmark::State& state) {
    runPb(state, "decode");
}

}  // namespace

// Iterations(3) puts "/iterations:3" into the reported name, and main.cpp looks the case up with
// that suffix; change the two together.
BENCHMARK(BM_pb_encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_pb_decode)->Unit(benchmark::kMillisecond)->Iterations(3);
