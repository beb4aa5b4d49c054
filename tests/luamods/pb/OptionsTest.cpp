/*
 * Checks how pb.option, pb.defaults and the hook functions change what pb.decode and pb.encode
 * produce, along with pack, unpack and the cap on default messages. Tests select options inside
 * the Lua chunk and then inspect the result, either as joined text or through same(). Two
 * parameterized suites hold the tables of cases for default filling and 64-bit integers. Each test
 * starts from a fresh Lua state, but several eval calls within one test share that state, so their
 * order matters.
 */
#include <google/protobuf/descriptor.pb.h>

#include "LuaPbFixture.h"

namespace {

using PbOptions = LuaPbFixture;

TEST_F(PbOptions, DefaultModesOfTheVectors) {
    // The bytes 0A 00 hold field 1 with length zero, that is, one empty nested message. The array
    // therefore exists in both modes, and only the filling of the nested message differs.
    EXPECT_EQ(eval("pb.option('use_default_values')\n"
                   "local t = pb.decode('MessageB', pb.fromhex('0A 00'))\n"
                   "return same(t, {messageValue={{intValue=0}}})"),
              "true");
    EXPECT_EQ(eval("pb.option('no_default_values')\n"
                   "local t = pb.decode('MessageB', pb.fromhex('0A 00'))\n"
                   "return same(t, {messageValue={{}}})"),
              "true");
}

struct DefaultCase {
    const char* options;  // Lua statements selecting options
    const char* type;
    const char* expected;  // Lua expression `pb.decode(type, '')` must equal
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// DefaultCase. It makes a failing case readable by its options and type.
void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << c.options << " " << c.type;
}

class PbDefaultFill : public LuaPbFixture, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(PbDefaultFill, FillsWhatTheModeSays) {
    const DefaultCase& c = GetParam();
    // Decoding zero bytes means that whatever appears in the table came from default filling.
    // same() compares keys both ways, so an extra field fails the case as surely as a missing one.
    EXPECT_EQ(eval(std::string(c.options) + "\nreturn same(pb.decode('" + c.type + "', ''), " +
                   c.expected + ")"),
              "true");
}

// Defaults stays empty in the automatic mode, arrays included, and gets its declared values only
// once use_default_values is set. Its enum default then reads as 'Green', or as 1 with
// enum_as_value. In game.Bag the oneof member code stays absent. The doubled backslash in raw
// leaves the escape for Lua, which turns it into the single byte 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, PbDefaultFill,
    ::testing::Values(
        // Auto: proto3 scalars get zeros (an enum its zero name), arrays and maps {}; no messages.
        DefaultCase{
            "", "game.Player",
            "{id=0, name='', level=0, exp=0, gold=0, vip=0, items={}, friends={}, motto=''}"},
        DefaultCase{"", "game.Bag", "{counts={}, places={}, kinds={}}"},
        DefaultCase{"", "game.Scalars",
                    "{d=0, f=0, i64=0, u64=0, i32=0, fx64=0, fx32=0, b=false, s='', by='', u32=0, "
                    "kind='KIND_NONE', sfx32=0, sfx64=0, si32=0, si64=0, names={}}"},
        DefaultCase{"", "Defaults", "{}"},
        DefaultCase{
            "pb.option('use_default_values')", "Defaults",
            "{level=7, title='mayor', color='Green', open=true, rate=1.5, raw='a\\1b', big=-5}"},
        DefaultCase{"pb.option('use_default_values') pb.option('enum_as_value')", "Defaults",
                    "{level=7, title='mayor', color=1, open=true, rate=1.5, raw='a\\1b', big=-5}"},
        DefaultCase{"pb.option('no_default_values')", "game.Player", "{}"},
        DefaultCase{"pb.option('no_default_values') pb.option('decode_default_array')", "Defaults",
                    "{list={}, dense={}}"},
        DefaultCase{
            "pb.option('decode_default_message')", "game.Player",
            "{id=0, name='', level=0, exp=0, gold=0, vip=0, items={}, friends={}, motto='', "
            "pos={x=0, y=0}}"},
        // A message type that contains itself stops after one level.
        DefaultCase{"pb.option('decode_default_message')", "game.Node",
                    "{value=0, next={value=0}}"},
        DefaultCase{"pb.option('no_default_values') pb.option('decode_default_message')",
                    "Defaults", "{owner={}}"}));

// The bytes 08 09 store level = 9, which hides the default of 7. title is not in the table itself,
// as rawget shows, yet reads as mayor through the metatable, whose __index is the defaults table
// itself. plain has no default and stays nil.
TEST_F(PbOptions, DefaultMetatableServesDefaultsWithoutStoringThem) {
    EXPECT_EQ(eval("pb.option('use_default_metatable')\n"
                   "local t = pb.decode('Defaults', pb.fromhex('08 09'))\n"
                   "local d = pb.defaults('Defaults')\n"
                   "return getmetatable(t) == d, d.__index == d, t.level, rawget(t, 'title'), "
                   "t.title, t.plain"),
              "true,true,9,nil,mayor,nil");
}

// Setting a table returns the one it replaces: first the schema's, with level 7, then the
// caller's, with level 1.
TEST_F(PbOptions, DefaultsTableCanBeReplaced) {
    EXPECT_EQ(eval("local mine = {level=1}\n"
                   "local old = pb.defaults('Defaults', mine)\n"
                   "return old.level, pb.defaults('Defaults') == mine"),
              "7,true");
    // An explicit nil drops the caller's table, and the next query gives the schema's defaults
    // again. Calling with the type name alone only reads.
    EXPECT_EQ(eval("local old = pb.defaults('Defaults', nil)\n"
                   "return old.level, pb.defaults('Defaults').level"),
              "1,7");
}

TEST_F(PbOptions, ArrayAndMapMetatables) {
    // 2A 01 01 is kinds (field 5) packed with the one value 1. 0A 03 0A 01 61 is a counts entry
    // with key 'a' and no value. The decode of '' shows that arrays made by default filling get
    // the metatable too.
    EXPECT_EQ(eval(R"(
        local arrayMeta, mapMeta = {kind='array'}, {kind='map'}
        pb.defaults('*array', arrayMeta)
        pb.defaults('*map', mapMeta)
        local t = pb.decode('game.Bag', pb.fromhex('2A 01 01 0A 03 0A 01 61'))
        local empty = pb.decode('game.Bag', '')
        return getmetatable(t.kinds) == arrayMeta, getmetatable(t.counts) == mapMeta,
               getmetatable(empty.kinds) == arrayMeta, pb.defaults('*array') == arrayMeta
    )"),
              "true,true,true,true");
}

struct Int64Case {
    const char* mode;
    const char* field;
    const char* hex;       // the encoded field, tag included
    const char* expected;  // type(v) .. ':' .. tostring(v)
};

void PrintTo(const Int64Case& c, std::ostream* os) {
    *os << c.mode << " " << c.field << " " << c.hex;
}

class PbInt64 : public LuaPbFixture, public ::testing::WithParamInterface<Int64Case> {};

TEST_P(PbInt64, DecodesInTheSelectedMode) {
    const Int64Case& c = GetParam();
    // The Lua type is part of the result because tostring alone could not tell the number -1 from
    // the string '-1'.
    std::string code = std::string("pb.option('") + c.mode + "')\n" +
                       "local v = pb.decode('game.Scalars', pb.fromhex('" + c.hex + "'))." +
                       c.field + "\n" + "return type(v) .. ':' .. tostring(v)";
    EXPECT_EQ(eval(code), c.expected);
}

// The string modes keep a number while the value fits 32 bits: 4294967295 stays a number and
// 4294967296 becomes a string, while below zero the change falls between -2147483648 and
// -2147483649. In 18 80 80 80 80 80 20 the tag is field 3, and the last byte adds 0x20 shifted by
// 35 bits, which is 2^40 = 1099511627776. The si64 case carries 2^41, since zigzag doubles
// positive values. Fixed fields are little-endian. Hex strings write a sign and a magnitude, not
// two's complement.
INSTANTIATE_TEST_SUITE_P(
    Modes, PbInt64,
    ::testing::Values(
        Int64Case{"int64_as_number", "i64", "18 FF FF FF FF FF FF FF FF FF 01", "number:-1"},
        // uint64 at or above 2^63 comes out negative as a number.
        Int64Case{"int64_as_number", "u64", "20 FF FF FF FF FF FF FF FF FF 01", "number:-1"},
        Int64Case{"int64_as_number", "i64", "18 80 80 80 80 80 20", "number:1099511627776"},
        Int64Case{"int64_as_string", "u64", "20 FF FF FF FF FF FF FF FF FF 01",
                  "string:#18446744073709551615"},
        Int64Case{"int64_as_string", "i64", "18 FF FF FF FF FF FF FF FF FF 01", "number:-1"},
        Int64Case{"int64_as_string", "i64", "18 80 80 80 80 80 20", "string:#1099511627776"},
        Int64Case{"int64_as_string", "i64", "18 FF FF FF FF 0F", "number:4294967295"},
        Int64Case{"int64_as_string", "i64", "18 80 80 80 80 10", "string:#4294967296"},
        Int64Case{"int64_as_string", "i64", "18 80 80 80 80 F8 FF FF FF FF 01",
                  "number:-2147483648"},
        Int64Case{"int64_as_string", "i64", "18 FF FF FF FF F7 FF FF FF FF 01",
                  "string:#-2147483649"},
        Int64Case{"int64_as_string", "si64", "80 01 80 80 80 80 80 40", "string:#1099511627776"},
        Int64Case{"int64_as_string", "sfx64", "71 FE FF FF FF FF FF FF FF", "number:-2"},
        Int64Case{"int64_as_string", "sfx64", "71 00 00 00 00 FF FF FF FF", "string:#-4294967296"},
        Int64Case{"int64_as_string", "fx64", "31 00 00 00 00 01 00 00 00", "string:#4294967296"},
        Int64Case{"int64_as_hexstring", "i64", "18 80 80 80 80 80 20", "string:#0x10000000000"},
        Int64Case{"int64_as_hexstring", "u64", "20 7B", "number:123"},
        Int64Case{"int64_as_hexstring", "i64", "18 81 80 80 80 80 F0 FF FF FF 01",
                  "string:#-0x7FFFFFFFFF"},
        // 32-bit fields stay numbers in every mode.
        Int64Case{"int64_as_string", "u32", "58 FF FF FF FF 0F", "number:4294967295"}));

TEST_F(PbOptions, Int64StringsRoundTrip) {
    // Both ends of the 64-bit range are used; as Lua numbers they would pass through a double,
    // which cannot hold the unsigned one.
    EXPECT_EQ(eval("pb.option('int64_as_string')\n"
                   "local bytes = pb.encode('game.Scalars', {u64='#18446744073709551615', "
                   "i64='#-9223372036854775808'})\n"
                   "local t = pb.decode('game.Scalars', bytes)\n"
                   "return t.u64, t.i64"),
              "#18446744073709551615,#-9223372036854775808");
}

TEST_F(PbOptions, UnknownOptionIsRefused) {
    // The call sits inside a function because an argument error takes its function name from the
    // calling code; pcall calling pb.option directly would supply no name.
    EXPECT_EQ(eval("return errorof(function() pb.option('fast_mode') end)"),
              "bad argument #1 to 'option' (invalid option 'fast_mode')");
}

TEST_F(PbOptions, DecodeHooksRunOnlyWhenEnabled) {
    // The hooks are registered before the first decode, which still returns the plain pos, so
    // enable_hooks decides at decode time. Afterwards the hook's return value replaces the
    // message, giving sum = 1 + 2 = 3, and the enum hook turns KIND_SEA into lower case. pb.hook
    // with only a name returns the current hook.
    EXPECT_EQ(eval(R"(
        local calls = 0
        assert(pb.hook('game.Pos', function(p) calls = calls + 1; return {sum = p.x + p.y} end) == nil)
        pb.hook('game.Kind', function(k) return k:lower() end)
        local bytes = pb.fromhex('3A 04 08 01 10 02')
        local before = pb.decode('game.Player', bytes).pos.x
        pb.option('enable_hooks')
        local t = pb.decode('game.Player', bytes)
        local k = pb.decode('game.Scalars', pb.fromhex('60 02')).kind
        return before, t.pos.sum, calls, k, type(pb.hook('game.Pos'))
    )"),
              "1,3,1,kind_sea,function");
}

TEST_F(PbOptions, HookCanBeRemovedAndReturnsTheOldOne) {
    // Passing nil removes the hook and hands back the old one. With hooks enabled, x then decodes
    // to its ordinary default of 0 instead of meeting f, whose result is a string.
    EXPECT_EQ(eval(R"(
        local f = function() return 'x' end
        pb.hook('game.Pos', f)
        local old = pb.hook('game.Pos', nil)
        pb.option('enable_hooks')
        return old == f, pb.hook('game.Pos'), pb.decode('game.Pos', '').x
    )"),
              "true,nil,0");
}

TEST_F(PbOptions, EncodeHooksReplaceValuesBeforeEncoding) {
    // {3, 4} has no x or y keys, so it encodes only after the hook names them; with hooks disabled
    // it yields the empty message 3A 00. The enum hook returns nil for 'KIND_CITY', which keeps
    // the original value, so the packed bytes are 02 01. encode_order fixes the field order, which
    // Lua table traversal would not.
    EXPECT_EQ(eval(R"(
        pb.encode_hook('game.Pos', function(p) return {x = p[1], y = p[2]} end)
        pb.encode_hook('game.Kind', function(k) return k == 'sea' and 2 or nil end)
        pb.option('enable_enchooks')
        pb.option('encode_order')
        local a = hex(pb.encode('game.Player', {pos = {3, 4}}))
        local b = hex(pb.encode('game.Bag', {kinds = {'sea', 'KIND_CITY'}}))
        pb.option('disable_enchooks')
        local c = hex(pb.encode('game.Player', {pos = {3, 4}}))
        return a, b, c
    )"),
              "3A 04 08 03 10 04,2A 02 02 01,3A 00");
}

TEST_F(PbOptions, HookErrorsPassThroughUnchanged) {
    // Level 0 keeps Lua from adding a position, so the text must arrive exactly as raised. The
    // empty pos in 3A 00 is enough to run the hook.
    EXPECT_EQ(eval(R"(
        pb.hook('game.Pos', function() error('no pos today', 0) end)
        pb.option('enable_hooks')
        return errorof(function() local r = pb.decode('game.Player', pb.fromhex('3A 00')) return r end)
    )"),
              "no pos today");
}

TEST_F(PbOptions, HookThatClearsTheDatabaseDoesNotBreakTheRunningDecode) {
    // The hook clears the schemas after the first friend, while a second friend and id = 5 (08 05)
    // are still unread. The decode must finish and keep the first friend; id stays nil because its
    // field is gone by then.
    EXPECT_EQ(eval(R"(
        pb.hook('game.Friend', function(f) pb.clear() return f end)
        pb.option('enable_hooks')
        local bytes = pb.fromhex('4A 02 08 01 4A 02 08 02 08 05')
        local t = pb.decode('game.Player', bytes)
        return t.friends[1].id, t.id, select('#', pb.type('game.Player'))
    )"),
              "1,nil,0");
}

TEST_F(PbOptions, PackAndUnpackUsePositionsInFieldOrder) {
    // Arguments map to fields by position: 3 goes to x and 4 to y. When unpacking 10 04, the
    // missing first field gives 0 for game.Pos but nil for Person, and a nil argument to pack
    // skips its field.
    EXPECT_EQ(eval("return hex(pb.pack('game.Pos', 3, 4))"), "08 03 10 04");
    EXPECT_EQ(eval("return pb.unpack('game.Pos', pb.fromhex('10 04'))"), "0,4");
    EXPECT_EQ(eval("return pb.unpack('Person', pb.fromhex('10 04'))"), "nil,4");
    EXPECT_EQ(eval("return hex(pb.pack('Person', nil, 9))"), "10 09");
}

TEST_F(PbOptions, DefaultMessagesOfAWideDeepSchemaAreCapped) {
    // Fourteen levels of a message with two message fields of the next level: a
    // full tree of defaults would be 16383 tables.
    google::protobuf::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("wide.proto");
    file->set_syntax("proto3");
    for (int level = 0; level < 14; ++level) {
        auto* message = file->add_message_type();
        message->set_name("L" + std::to_string(level));
        // The last level is the leaf; fields here would refer to an L14 that is never defined.
        if (level == 13) continue;
        for (int i = 1; i <= 2; ++i) {
            auto* field = message->add_field();
            field->set_name("f" + std::to_string(i));
            field->set_number(i);
            field->set_type(google::protobuf::FieldDescriptorProto::TYPE_MESSAGE);
            // The leading dot marks a fully qualified name, so it resolves from the root and not
            // relative to the message.
            field->set_type_name(".L" + std::to_string(level + 1));
        }
    }
    setGlobalBytes("WIDE", set.SerializeAsString());
    // L11 stays under the cap and gives its full tree, 1 + 2 + 4 = 7 tables. From L0 the count
    // stops at 4097, the decoded root plus 4096 default tables. count() can recurse into every
    // value because these messages have only message fields.
    EXPECT_EQ(eval(R"(
        assert(pb.load(WIDE))
        pb.option('decode_default_message')
        local function count(t) local n = 1 for _, v in pairs(t) do n = n + count(v) end return n end
        local small = count(pb.decode('L11', ''))
        local capped = count(pb.decode('L0', ''))
        return small, capped
    )"),
              "7,4097");
}

}  // namespace
