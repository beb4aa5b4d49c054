/*
 * Runs messages through the Lua module and libprotobuf in both directions and compares what each
 * side reads. SetUp builds a descriptor pool from the same schema file the base fixture loads into
 * Lua, so both sides work from one definition. For Lua's output, readBack encodes in Lua and
 * returns libprotobuf's text form; for Lua's input, writeWithLibprotobuf leaves bytes in the
 * global BYTES, which the test then decodes with eval.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>

#include <memory>

#include "LuaPbFixture.h"

namespace {

namespace gp = google::protobuf;

// Checks our bytes against libprotobuf's own reading and writing of the same schemas.
class PbInterop : public LuaPbFixture {
protected:
    // The files are built in set order, and BuildFile returns null for a file whose imports are
    // not in the pool yet, so the set must list dependencies first.
    void SetUp() override {
        LuaPbFixture::SetUp();
        gp::FileDescriptorSet set;
        ASSERT_TRUE(set.ParseFromString(readFile(PB_TEST_SCHEMAS)));
        for (const auto& file : set.file())
            ASSERT_NE(pool_.BuildFile(file), nullptr);
    }

    std::unique_ptr<gp::Message> newMessage(const std::string& type) {
        const gp::Descriptor* descriptor = pool_.FindMessageTypeByName(type);
        EXPECT_NE(descriptor, nullptr) << type;
        return std::unique_ptr<gp::Message>(factory_.GetPrototype(descriptor)->New());
    }

    // What libprotobuf reads from the bytes Lua produced with `expression`.
    std::string readBack(const std::string& type, const std::string& expression) {
        lua_settop(L, 0);
        std::string code = "return pb.encode('" + type + "', " + expression + ")";
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        // The bytes may contain zeros, so the length has to come from Lua. The pointer belongs to
        // the string on the Lua stack, which must stay there until parsing is done.
        size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        auto message = newMessage(type);
        if (!message->ParseFromArray(bytes, static_cast<int>(size))) return "unparsable";
        return message->ShortDebugString();
    }

    // Serializes the text-format message with libprotobuf into the global BYTES.
    void writeWithLibprotobuf(const std::string& type, const std::string& text) {
        auto message = newMessage(type);
        ASSERT_TRUE(gp::TextFormat::ParseFromString(text, message.get()));
        setGlobalBytes("BYTES", message->SerializeAsString());
    }

    // The pool must be declared before the factory: members are destroyed in reverse order, and
    // the factory's prototypes refer to descriptors the pool owns.
    gp::DescriptorPool pool_;
    gp::DynamicMessageFactory factory_;
};

TEST_F(PbInterop, LibprotobufReadsOurPlayer) {
    EXPECT_EQ(readBack("game.Player", R"({
        id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210,
        gold = 150000, vip = 3, pos = {x = 1024, y = -768}, items = {101, 102, 103},
        friends = {{id = 2001, name = "Mei"}, {id = 2002, name = "Oskar"}},
        motto = "Build the harbour before the storm season"})"),
              "id: 1234567 name: \"Harbour Master Lin\" level: 42 exp: 9876543210 gold: 150000 "
              "vip: 3 pos { x: 1024 y: -768 } items: 101 items: 102 items: 103 "
              "friends { id: 2001 name: \"Mei\" } friends { id: 2002 name: \"Oskar\" } "
              "motto: \"Build the harbour before the storm season\"");
}

TEST_F(PbInterop, LibprotobufReadsOurScalarsAndMaps) {
    // The '#' strings carry 64-bit integers a Lua number cannot hold exactly; 18446744073709551615
    // would round to 2^64. The escapes in by are expanded by Lua, so the source passed to
    // luaL_loadstring holds no zero byte that would cut it short.
    EXPECT_EQ(readBack("game.Scalars", R"({
        d = -2.5, f = 0.25, i64 = '#-9223372036854775808', u64 = '#18446744073709551615',
        i32 = -7, fx64 = 7, fx32 = 8, b = true, s = 'text', by = '\0\1', u32 = 9,
        kind = 'KIND_SEA', sfx32 = -10, sfx64 = -11, si32 = -12, si64 = -13})"),
              "d: -2.5 f: 0.25 i64: -9223372036854775808 u64: 18446744073709551615 i32: -7 "
              "fx64: 7 fx32: 8 b: true s: \"text\" by: \"\\000\\001\" u32: 9 kind: KIND_SEA "
              "sfx32: -10 sfx64: -11 si32: -12 si64: -13");
    EXPECT_EQ(readBack("game.Bag", "{places = {[7] = {x = 1}}, label = 'l', kinds = {1, 2}}"),
              "places { key: 7 value { x: 1 } } label: \"l\" kinds: KIND_CITY kinds: KIND_SEA");
}

TEST_F(PbInterop, WeReadLibprotobufsBytes) {
    // The 64-bit values here, -2^53 and 2^32, are exact as Lua numbers, so plain comparison works.
    // by is left out of the text and must come back as ''.
    writeWithLibprotobuf("game.Scalars", R"(
        d: -2.5 f: 0.25 i64: -9007199254740992 u64: 4294967296 i32: -7 fx64: 7 fx32: 8
        b: true s: "text" u32: 9 kind: KIND_CITY sfx32: -10 sfx64: -11 si32: -12 si64: -13
        names: "a" names: "b")");
    EXPECT_EQ(eval("local t = pb.decode('game.Scalars', BYTES)\n"
                   "return same(t, {d=-2.5, f=0.25, i64=-9007199254740992, u64=4294967296, i32=-7, "
                   "fx64=7, fx32=8, b=true, s='text', by='', u32=9, kind='KIND_CITY', sfx32=-10, "
                   "sfx64=-11, si32=-12, si64=-13, names={'a','b'}})"),
              "true");
    // A zero map value must survive, x must be filled in beside y, and choice must name the oneof
    // member that was set.
    writeWithLibprotobuf("game.Bag", R"(
        counts { key: "wood" value: 3 } counts { key: "stone" value: 0 }
        places { key: -1 value { y: 2 } } code: 5 kinds: KIND_SEA)");
    EXPECT_EQ(eval("local t = pb.decode('game.Bag', BYTES)\n"
                   "return same(t, {counts={wood=3, stone=0}, places={[-1]={x=0, y=2}}, code=5, "
                   "choice='code', kinds={'KIND_SEA'}})"),
              "true");
}

}  // namespace
