/*
 * Checks the module's pattern calls, which move several chosen fields of a message between Lua
 * values and wire bytes in one call. A pattern is built from a message type and a format such as
 * '@name %s id %d'; packing and unpacking then take a code string with one letter per field, which
 * must agree with that format. The pack and unpack helpers wrap these steps in a Lua chunk run
 * through eval, so expectations are plain hex or rendered text.
 */
#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

class PbcPatternTest : public PbcTest {
protected:
    // Packs values (Lua expressions) with a pattern over `type`; hex of the result.
    std::string pack(const std::string& type, const std::string& format, const std::string& codes,
                     const std::string& values) {
        // The assert turns a rejected type or format into an 'error: ...' result that carries the
        // module's own message, so a failed comparison shows the cause.
        return eval("local p = c._pattern_new(env, '" + type + "', '" + format +
                    "') assert(p, c._last_error(env)) "
                    "local s = c._pattern_pack(p, '" +
                    codes + "', c._pattern_size('" + codes + "'), " + values +
                    ") c._pattern_delete(p) return hex(s)");
    }
    // Unpacks hex bytes and renders the values, separated by '|'.
    std::string unpack(const std::string& type, const std::string& format, const std::string& codes,
                       const std::string& hex) {
        return eval("local p = c._pattern_new(env, '" + type + "', '" + format + "') " +
                    "local r = { c._pattern_unpack(p, '" + codes + "', c._pattern_size('" + codes +
                    "'), unhex('" + hex +
                    "')) } c._pattern_delete(p) "
                    "for i, v in ipairs(r) do r[i] = show(v) end return table.concat(r, '|')");
    }
    void SetUp() override {
        PbcTest::SetUp();
        // show tags strings with 'hex:' so that the text '5' and the number 5 look different. It
        // prints a {pointer, length} pair by length alone, because the address is not predictable;
        // a list with one 10-byte message gives {msg:10}.
        ASSERT_EQ(exec(R"(
            function show(v)
                if type(v) == 'string' then return 'hex:' .. hex(v) end
                if type(v) == 'userdata' then return tostring(v) end
                if type(v) ~= 'table' then return tostring(v) end
                if type(v[1]) == 'userdata' and type(v[2]) == 'number' then
                    return 'msg:' .. v[2]
                end
                local out = {}
                for i, e in ipairs(v) do out[i] = show(e) end
                return '{' .. table.concat(out, ',') .. '}'
            end
        )"),
                  "");
    }
};

TEST_F(PbcPatternTest, PacksInFieldNumberOrder) {
    EXPECT_EQ(pack("tutorial.Person.PhoneNumber", "@number %s", "s", "'87654321'"),
              "0A083837363534333231");
    EXPECT_EQ(pack("tutorial.Person", "@name %s id %d phone %a", "siM",
                   "'Alice', 123, { unhex('0A083837363534333231') }"),
              "0A05416C696365107B220A0A083837363534333231");
    // Values are passed in the format's order, phone first, yet the bytes come out by field
    // number. The empty table adds nothing.
    EXPECT_EQ(pack("tutorial.Person", "@phone %a id %d name %s", "Mis", "{}, 123, 'Alice'"),
              "0A05416C696365107B");
}

TEST_F(PbcPatternTest, StorageKindsNarrowValues) {
    // child is a global because pack runs a chunk of its own. Left empty, it encodes as length 0.
    ASSERT_EQ(exec("child = c._wmessage_new(env, 'kit.Scalars')"), "");
    // The format letter narrows the value: 300 is 0x12C, so %c keeps 0x2C, and 70000 is 0x11170,
    // so %h keeps 0x1170, the varint F0 22. The code letter tells how the Lua value is passed: 'x'
    // takes eight raw bytes, and 'i' with %d on dbl turns 3 into the double 3.0. In the last row
    // i32 is left out at 0 while must is still written.
    struct Case {
        const char* format;
        const char* codes;
        const char* values;
        const char* hex;
    } cases[] = {
        {"@i32 %c", "i", "300", "082C"},
        {"@i32 %h", "i", "70000", "08F022"},
        {"@i32 %d", "i", "2^32 + 5", "0805"},
        {"@i64 %D", "d", "2^40", "20808080808020"},
        {"@flag %b", "b", "true", "6801"},
        {"@flt %f", "r", "0.5", "650000003F"},
        {"@dbl %F", "r", "-2", "5900000000000000C0"},
        {"@dbl %d", "i", "3", "590000000000000840"},
        {"@f64 %D", "x", "'\\1\\0\\0\\0\\0\\0\\0\\2'", "490100000000000002"},
        {"@u64 %D", "u", "2^63",
         "30808080808080808080"
         "01"},
        {"@colour %d", "i", "5", "800105"},
        {"@colour %s", "s", "'BLUE'", "800107"},
        {"@packed_s64 %a", "D", "{ -1, 1 }", "9A01020102"},
        {"@names %a", "S", "{ 'a', 'bc' }", "AA010161AA01026263"},
        {"@child %s", "m", "{ c._wmessage_buffer(child) }", "8A0100"},
        {"@i32 %d must %d", "ii", "0, 0", "B80100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pack("kit.Scalars", c.format, c.codes, c.values), c.hex) << c.format;
    EXPECT_EQ(exec("c._wmessage_delete(child)"), "");
}

TEST_F(PbcPatternTest, SkipsOptionalFieldsAtTheirDefault) {
    // Type 1 equals the field's default and is left out; type 2 differs and adds 10 02.
    EXPECT_EQ(pack("tutorial.Person.PhoneNumber", "@number %s type %d", "si", "'1', 1"), "0A0131");
    EXPECT_EQ(pack("tutorial.Person.PhoneNumber", "@number %s type %d", "si", "'1', 2"),
              "0A01311002");
    EXPECT_EQ(pack("kit.Defaults", "@text %s dbl %F", "sr", "'harbour', 2.5"), "");
}

TEST_F(PbcPatternTest, UnpacksOneValuePerCode) {
    std::string person =
        "0A05416C696365107B220A0A083837363534333231"
        "2A020102";
    EXPECT_EQ(
        unpack("tutorial.Person", "@name %s id %d phone %a test %a email %s", "siMIs", person),
        "hex:416C696365|123|{msg:10}|{1,2}|hex:");
    // The fields arrive out of number order, and colour is bound twice, once as the number 5 and
    // once as the name GREEN. A flag varint of 2 still reads as true.
    EXPECT_EQ(unpack("kit.Scalars",
                     "@f64 %D f32 %d u64 %D i64 %D dbl %F flag %b colour %d colour %s", "xpudrbis",
                     "490100000000000002"
                     "3D05000000"
                     "30FFFFFFFFFFFFFFFFFF01"
                     "20FF01"
                     "59000000000000F03F"
                     "6802"
                     "800105"),
              "hex:0100000000000002|userdata: 0x00000005|1.844674407371e+19|255|1|true|5|hex:"
              "475245454E");
    EXPECT_EQ(unpack("kit.Defaults", "@i32 %d text %s colour %s first %d u64 %D", "issiu", ""),
              "-42|hex:686172626F7572|hex:424C5545|3|1.8e+19");
}

TEST_F(PbcPatternTest, UnpackedMessagePointsIntoTheInput) {
    // data stays in a local while phones is used, since the pointers refer to its memory. The
    // phone bytes hold only a number, so type reads as its default.
    EXPECT_EQ(eval(R"(
        local p = c._pattern_new(env, 'tutorial.Person', '@phone %a')
        local data = unhex('220A0A083837363534333231')
        local phones = c._pattern_unpack(p, 'M', c._pattern_size('M'), data)
        local m = c._rmessage_new(env, 'tutorial.Person.PhoneNumber', phones[1][1], phones[1][2])
        local r = c._rmessage_string(m, 'number', 0) .. '/' .. c._rmessage_string(m, 'type', 0)
        c._rmessage_delete(m)
        c._pattern_delete(p)
        return r
    )"),
              "87654321/HOME");
}

TEST_F(PbcPatternTest, Errors) {
    // A failed _pattern_new returns no value at all, not nil, hence the select('#') counts. The
    // second row must follow the first, whose error it reads.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return select('#', c._pattern_new(env, 'kit.Scalars', '@nope %d'))", "0"},
        {"return c._last_error(env)", "pattern: unknown field nope in kit.Scalars"},
        {"return select('#', c._pattern_new(env, 'kit.Scalars', '@ints %d'))", "0"},
        {"return select('#', c._pattern_new(env, 'kit.Scalars', '@i32 %s'))", "0"},
        {"return select('#', c._pattern_new(env, 'kit.Scalars', '@i32 %q'))", "0"},
        {"return select('#', c._pattern_new(env, 'kit.Scalars', '@i32'))", "0"},
        {"return select('#', c._pattern_new(env, 'no.Such', '@i32 %d'))", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.code), c.expected) << c.code;

    // p is a global so that the separate errorOf chunks below can reach it.
    ASSERT_EQ(exec("p = c._pattern_new(env, 'kit.Scalars', '@i32 %d text %s') "
                   "c._add_pattern(collector, p)"),
              "");
    // Bad values are reported by position, counted from 1. The later rows break the match between
    // codes and pattern: a missing code, a size that differs from _pattern_size, and the array
    // code 'S' for a single string.
    struct Raise {
        const char* call;
        const char* error;
    } raises[] = {
        {"c._pattern_pack(p, 'is', c._pattern_size('is'), 'x', 'y')",
         "pattern pack: bad value #1 for field i32"},
        {"c._pattern_pack(p, 'is', c._pattern_size('is'), 1, {})",
         "pattern pack: bad value #2 for field text"},
        {"c._pattern_pack(p, 'i', c._pattern_size('i'), 1)",
         "pattern format 'i' does not match the pattern"},
        {"c._pattern_pack(p, 'is', 3, 1, 'y')", "pattern format 'is' does not match the pattern"},
        {"c._pattern_unpack(p, 'iS', c._pattern_size('iS'), '')",
         "pattern format 'iS' does not match the pattern"},
    };
    for (const auto& r : raises)
        EXPECT_EQ(errorOf(r.call), r.error) << r.call;
}

}  // namespace
}  // namespace city::luamods::pbc::test
