/*
 * Checks what `pb.decode` makes of exact wire bytes, which errors it raises for malformed ones,
 * and whether encoded values come back unchanged. Each table row is pasted into a small Lua chunk
 * that `eval` runs, returning the results as text joined by commas. Comparisons of whole tables
 * happen inside Lua through `same`, and errors are caught there through `errorof`. The
 * parameterised value tests first switch default values off, so a decoded table holds just what
 * the bytes carried.
 */
#include "LuaPbFixture.h"

namespace {

using PbDecode = LuaPbFixture;

// `type` and `hex` are pasted between single quotes in Lua, so they must not contain a quote.
// `expected` is pasted as code, and a Lua escape in it needs a doubled backslash here:
// `'\\0\\255'` reaches Lua as `'\0\255'`.
struct DecodeCase {
    const char* type;
    const char* hex;
    const char* expected;  // Lua expression the decoded table `t` must equal (deeply)
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.type << " " << c.hex;
}

// The parameter comes in through `WithParamInterface` because the Lua fixture is already the test
// base. `TestWithParam` would bring in a second one.
class PbDecodeValues : public LuaPbFixture, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(PbDecodeValues, GivesTheTable) {
    const DecodeCase& c = GetParam();
    // With default values on, fields missing from the input could appear in `t`, and each row
    // would have to list them too.
    std::string code = std::string("pb.option('no_default_values')\n") + "local t = pb.decode('" +
                       c.type + "', pb.fromhex('" + c.hex + "'))\n" + "local want = " + c.expected +
                       "\n" + "return same(t, want)";
    EXPECT_EQ(eval(code), "true") << c.type << " " << c.hex;
}

// A tag is the field number times 8 plus the wire type, so `0A` is field 1 with a length and `A0
// 06` is 800, field 100 as a varint. In `33 08 01 34` the group of unknown field 6 is skipped
// whole, although its `08` would be field 1 outside it. Five `FF`-style bytes and ten both give -1
// for an int32, as the low 32 bits count. The sint fields are zigzag: 3 means -2 and 4 means 2.
// When both oneof members arrive, both values stay and `choice` names the later one.
INSTANTIATE_TEST_SUITE_P(
    Wire, PbDecodeValues,
    ::testing::Values(
        DecodeCase{"MyMessage", "0A 03 01 02 03", "{intList={1,2,3}}"},
        // Repeated scalars take packed and unpacked input alike.
        DecodeCase{"MyMessage", "08 01 08 02 0A 02 03 04", "{intList={1,2,3,4}}"},
        DecodeCase{"MyMessage", "12 02 05 06 10 07", "{nopacks={5,6,7}}"},
        DecodeCase{"MessageB", "0A 02 08 01 0A 00", "{messageValue={{intValue=1},{}}}"},
        // Unknown fields of every wire type are skipped.
        DecodeCase{"Person", "18 05 0A 01 41 21 01 02 03 04 05 06 07 08 2D 01 02 03 04 2A 00 10 03",
                   "{name='A', age=3}"},
        DecodeCase{"Person", "33 08 01 34 10 04", "{age=4}"},
        // A field seen twice keeps the last value.
        DecodeCase{"Person", "10 01 10 02", "{age=2}"},
        // A truncated tag or an unskippable unknown field ends the message quietly.
        DecodeCase{"Person", "F0 FF FF FF FF", "{}"},
        DecodeCase{"Person", "10 01 1E 05", "{age=1}"}, DecodeCase{"Person", "10 01 18", "{age=1}"},
        DecodeCase{"Person", "10 01 1A 05 01", "{age=1}"},
        DecodeCase{"TestEnum", "08 01", "{color='Green'}"},
        DecodeCase{"TestEnum", "08 07", "{color=7}"},
        DecodeCase{"game.Scalars", "28 FF FF FF FF FF FF FF FF FF 01", "{i32=-1}"},
        DecodeCase{"game.Scalars", "28 FF FF FF FF 0F", "{i32=-1}"},
        DecodeCase{"game.Scalars", "78 03 80 01 04", "{si32=-2, si64=2}"},
        DecodeCase{"game.Scalars", "58 FF FF FF FF 0F", "{u32=4294967295}"},
        DecodeCase{"game.Scalars", "6D FE FF FF FF 3D FE FF FF FF", "{sfx32=-2, fx32=4294967294}"},
        DecodeCase{"game.Scalars", "09 00 00 00 00 00 00 F8 3F 15 00 00 C0 3F", "{d=1.5, f=1.5}"},
        DecodeCase{"game.Scalars", "40 02 52 02 00 FF", "{b=true, by='\\0\\255'}"},
        DecodeCase{"game.Scalars", "60 02", "{kind='KIND_SEA'}"},
        DecodeCase{"game.Bag", "1A 01 78", "{label='x', choice='label'}"},
        DecodeCase{"game.Bag", "1A 01 78 20 05", "{label='x', code=5, choice='code'}"},
        DecodeCase{"game.Bag", "0A 07 0A 03 61 62 63 10 09 0A 05 0A 01 64 10 01",
                   "{counts={abc=9, d=1}}"},
        // A map entry missing its key or value gets the zero value.
        DecodeCase{"game.Bag", "0A 03 0A 01 61", "{counts={a=0}}"},
        DecodeCase{"game.Bag", "0A 02 10 04", "{counts={['']=4}}"},
        DecodeCase{"game.Bag", "12 02 08 05", "{places={[5]={}}}"},
        DecodeCase{"game.Bag", "12 06 08 03 12 02 08 01", "{places={[3]={x=1}}}"},
        DecodeCase{"game.Bag", "2A 02 01 02 28 00", "{kinds={'KIND_CITY','KIND_SEA','KIND_NONE'}}"},
        DecodeCase{"game.Node", "08 01 12 04 08 02 12 00", "{value=1, next={value=2, next={}}}"},
        DecodeCase{"Holder", "A0 06 2A", "{extra=42}"}));

// `message` is just the part inside the parentheses; the test adds the `bad argument` text around
// it.
struct DecodeErrorCase {
    const char* type;
    const char* hex;
    const char* message;
};

void PrintTo(const DecodeErrorCase& c, std::ostream* os) {
    *os << c.type << " " << c.hex;
}

// Damage to a known field raises an error, while the value tests above show that a cut-off unknown
// field merely ends the message and keeps what was read.
class PbDecodeErrors : public LuaPbFixture,
                       public ::testing::WithParamInterface<DecodeErrorCase> {};

TEST_P(PbDecodeErrors, RaiseTheDocumentedText) {
    const DecodeErrorCase& c = GetParam();
    // The result goes through `r` because `return pb.decode(...)` would be a tail call, and Lua
    // then loses the call information from which the error takes the name `decode`.
    std::string code = std::string("return errorof(function() local r = pb.decode('") + c.type +
                       "', pb.fromhex('" + c.hex + "')) return r end)";
    EXPECT_EQ(eval(code), std::string("bad argument #2 to 'decode' (") + c.message + ")");
}

// Offsets count from 1 over the whole input, also inside nested messages: in `3A 02 08 FF` the bad
// varint is at 4, not 2. A type mismatch is reported just after the tag. In `3A 01 08 10 01` the
// inner message is one byte long, so its varint must not borrow the `10` that follows. The length
// 4294967295 must be reported unchanged and not wrap, and a varint running past ten bytes is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Malformed, PbDecodeErrors,
    ::testing::Values(
        DecodeErrorCase{
            "Person", "08 01",
            "type mismatch for field 'name' at offset 2, bytes expected for type string, "
            "got varint"},
        DecodeErrorCase{"Person", "10 FF", "invalid varint value at offset 2"},
        DecodeErrorCase{"Person", "0A 0A", "unfinished bytes (len 10 at offset 3)"},
        DecodeErrorCase{"Person", "10 80 80 80 80 80 80 80 80 80 80 01",
                        "invalid varint value at offset 2"},
        DecodeErrorCase{"Person", "0A FF FF FF FF 0F",
                        "unfinished bytes (len 4294967295 at offset 7)"},
        DecodeErrorCase{"Person", "0A", "invalid varint value at offset 2"},
        DecodeErrorCase{
            "Person", "15 01 02 03 04",
            "type mismatch for field 'age' at offset 2, varint expected for type int32, got 32bit"},
        DecodeErrorCase{"Person", "17",
                        "type mismatch for field 'age' at offset 2, varint expected for type "
                        "int32, got <unknown>"},
        DecodeErrorCase{"game.Scalars", "09 01 02 03", "invalid fixed64 value at offset 2"},
        DecodeErrorCase{"game.Scalars", "15 01 02", "invalid fixed32 value at offset 2"},
        DecodeErrorCase{"game.Player", "3A 05 08 01", "unfinished bytes (len 5 at offset 3)"},
        DecodeErrorCase{"game.Player", "3A 02 08 FF", "invalid varint value at offset 4"},
        DecodeErrorCase{"game.Player", "3A 01 08 10 01", "invalid varint value at offset 4"},
        DecodeErrorCase{"MyMessage", "0A 03 01 02", "unfinished bytes (len 3 at offset 3)"},
        DecodeErrorCase{"MyMessage", "0A 02 01 FF", "invalid varint value at offset 4"},
        DecodeErrorCase{"game.Bag", "0A 04 0A 05 61 62", "unfinished bytes (len 5 at offset 5)"}));

// The loop wraps from the inside out. The first 64 layers add 2 bytes each, reaching 128 bytes,
// and the other 136 need a two-byte length and add 3. Seen from the outside, offset 301 comes
// right after 100 headers of 3 bytes, which is where decoding is refused. `'\18'` is a decimal
// escape in Lua, the byte 12 in hex.
TEST_F(PbDecode, DeepNestingIsRefused) {
    // 200 Node messages, each inside the `next` field (12 <len>) of the one before.
    EXPECT_EQ(eval(R"(
        local nested = ''
        for i = 1, 200 do
            local n = #nested
            local len = n < 128 and string.char(n) or string.char(n % 128 + 128, math.floor(n / 128))
            nested = '\18' .. len .. nested
        end
        return errorof(function() local r = pb.decode('game.Node', nested) return r end)
    )"),
              "bad argument #2 to 'decode' (message nesting too deep at offset 301)");
}

TEST_F(PbDecode, FillsAGivenTableAndKeepsItsValues) {
    // The bytes set just `id`. `gold` is missing from them but keeps the 5 already in the table,
    // and a default is filled in only for `level`, which the table lacked. The result is the
    // caller's own table, not a copy.
    EXPECT_EQ(eval("local t = {gold=5, extra='kept'}\n"
                   "local r = pb.decode('game.Player', pb.fromhex('08 07'), t)\n"
                   "return r == t, t.id, t.gold, t.extra, t.level"),
              "true,7,5,kept,0");
}

// Leaving out the data argument counts as an empty message. `game.Pos` then shows its zero
// defaults, while `Person` gives a table with no keys at all.
TEST_F(PbDecode, NoDataGivesAnEmptyMessage) {
    EXPECT_EQ(eval("local t = pb.decode('game.Pos') return t.x, t.y"), "0,0");
    EXPECT_EQ(eval("local t = pb.decode('Person') return next(t)"), "nil");
}

TEST_F(PbDecode, EnumAsValueGivesNumbers) {
    // The option covers defaults as well as decoded values: `kind` is absent from the empty input
    // and still comes back as 0, then as `KIND_NONE` once names are chosen again.
    EXPECT_EQ(eval("pb.option('enum_as_value')\n"
                   "local t = pb.decode('game.Bag', pb.fromhex('2A 02 01 02'))\n"
                   "local z = pb.decode('game.Scalars', '')\n"
                   "return t.kinds[1], t.kinds[2], z.kind"),
              "1,2,0");
    EXPECT_EQ(eval("pb.option('enum_as_name')\n"
                   "return pb.decode('game.Scalars', '').kind"),
              "KIND_NONE");
}

TEST_F(PbDecode, RoundTripsAPlayer) {
    // The size does not depend on the order in which Lua walks the table. For example, `exp` takes
    // a tag and five varint bytes, and the packed `items` take a tag, a length and ten single
    // bytes.
    EXPECT_EQ(eval(R"(
        local player = {
            id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210,
            gold = 150000, vip = 3, pos = {x = 1024, y = 768},
            items = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110},
            friends = {{id = 2001, name = "Mei"}, {id = 2002, name = "Oskar"}},
            motto = "Build the harbour before the storm season",
        }
        local bytes = pb.encode("game.Player", player)
        return same(pb.decode("game.Player", bytes), player), #bytes
    )"),
              "true,123");
}

}  // namespace

namespace {

// `options` may be empty. It runs after defaults are switched off, so a row can add to that
// setting or override it.
struct RoundTripCase {
    const char* options;  // Lua statements selecting options
    const char* type;
    const char* value;  // Lua expression; decoding its encoding must give it back
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.type << " " << c.value;
}

class PbRoundTrip : public LuaPbFixture, public ::testing::WithParamInterface<RoundTripCase> {};

// `v` is evaluated once and serves both as input and as the expected result, so a row must be
// written in the form the decoder returns under its options.
TEST_P(PbRoundTrip, DecodesWhatWasEncoded) {
    const RoundTripCase& c = GetParam();
    EXPECT_EQ(eval(std::string("pb.option('no_default_values')\n") + c.options +
                   "\nlocal v = " + c.value + "\nreturn same(pb.decode('" + c.type +
                   "', pb.encode('" + c.type + "', v)), v)"),
              "true");
}

// Rows for `game.Bag` list `choice` because decoding adds it for the oneof. Plain 64-bit numbers
// stay within 2^53, beyond which doubles skip integers; the extremes use the `#` string options,
// where a small value such as -5 still comes back as a number. The `Defaults` row shows that zeros
// and empty strings present in the bytes survive with defaults switched off.
INSTANTIATE_TEST_SUITE_P(
    Values, PbRoundTrip,
    ::testing::Values(
        RoundTripCase{
            "", "game.Bag",
            "{counts={wood=3, stone=1}, places={[1]={x=1}, [-4]={y=-2}}, kinds={'KIND_SEA', "
            "'KIND_NONE', 'KIND_CITY'}}"},
        RoundTripCase{"", "game.Bag", "{label='harbour', choice='label'}"},
        RoundTripCase{"", "game.Bag", "{code=-3, choice='code'}"},
        RoundTripCase{"", "game.Node", "{value=1, next={value=2, next={value=3, next={}}}}"},
        RoundTripCase{"", "MessageB", "{messageValue={{intValue=1}, {}, {intValue=-1}}}"},
        RoundTripCase{"", "MyMessage",
                      "{intList={-1, 0, 2147483647, -2147483648}, nopacks={0, 9}}"},
        RoundTripCase{
            "", "game.Scalars",
            "{d=-1e300, f=-0.5, i64=-9007199254740992, u64=9007199254740992, i32=-2147483648, "
            "fx64=123456789012, fx32=4294967295, b=true, s='\\0text\\255', by='\\1\\2', "
            "u32=4294967295, kind='KIND_CITY', sfx32=-2147483648, sfx64=-123456789012, "
            "si32=2147483647, si64=-9007199254740991, names={'', 'x'}}"},
        RoundTripCase{
            "pb.option('int64_as_string')", "game.Scalars",
            "{i64='#-9223372036854775808', u64='#18446744073709551615', "
            "fx64='#18446744073709551615', sfx64='#9223372036854775807', si64='#-4294967297'}"},
        RoundTripCase{"pb.option('int64_as_hexstring')", "game.Scalars",
                      "{i64='#-0x8000000000000000', u64='#0xFFFFFFFFFFFFFFFF', si64=-5}"},
        RoundTripCase{"pb.option('enum_as_value')", "game.Bag", "{kinds={2, 1, 7}}"},
        RoundTripCase{
            "", "Defaults",
            "{level=0, title='', color='Red', open=false, rate=0, list={1, 2}, dense={3, 4}, "
            "raw='', big=0, owner={name='o', age=0}}"}));

}  // namespace
