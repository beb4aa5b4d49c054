/*
 * Checks how the module decodes wire bytes into Lua values, with messages read field by field by
 * name and index. Most input is encoded by libprotobuf from text format, so the reader is not
 * tested against the module's own writer; the odd wire forms are spelled out in hex. The check
 * helper opens one message as the global m, evaluates a list of Lua expressions against it and
 * then deletes it.
 */
#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

// Results are compared as text, so value is what Lua's tostring prints for expr.
struct ReadCase {
    const char* expr;  // Lua, reading the message m
    const char* value;
};

class PbcReadTest : public PbcTest {
protected:
    void check(const std::string& type, const std::string& bytes,
               std::initializer_list<ReadCase> cases) {
        // INPUT and m are globals because every eval below runs as its own chunk, and a local
        // would be gone by then. INPUT also keeps the bytes reachable while m is read.
        setGlobalBytes("INPUT", bytes);
        ASSERT_EQ(
            exec("m = c._rmessage_new(env, '" + type + "', INPUT) assert(m, c._last_error(env))"),
            "");
        for (const auto& c : cases)
            EXPECT_EQ(eval(std::string("return ") + c.expr), c.value) << c.expr;
        exec("c._rmessage_delete(m)");
    }
};

// This sets the singular fields to values near the limits of their kinds and gives the repeated
// ones two elements, so that both order and count can be checked.
const char* kScalars = R"(
    i32: -5 s32: -6 u32: 4000000000 i64: -9000000000 s64: -7 u64: 18446744073709551615
    f32: 4294967295 sf32: -8 f64: 1 sf64: -9 dbl: 0.25 flt: -1.5 flag: true
    text: "hello" blob: "\001\000" colour: BLUE child { i32: 9 } ints: 1 ints: 2
    packed_s64: -1 packed_s64: 5 names: "a" names: "b" colours: RED colours: GREEN
    must: 1 big_number: 300
)";

TEST_F(PbcReadTest, ReadsEveryScalarKind) {
    // The accessor, not the field, decides the Lua form. _integer keeps the low 32 bits as signed:
    // 4000000000 - 2^32 is -294967296, and -9000000000 + 2 * 2^32 is -410065408. _uint52 returns a
    // double, so the largest u64 rounds up to 2^64, while _int52 reads the same bits as -1. _int64
    // returns the eight bytes in little-endian order, and _int32 carries the raw bits in a
    // userdata.
    check("kit.Scalars", wireFromText("kit.Scalars", kScalars),
          {
              {"c._rmessage_integer(m, 'i32', 0)", "-5"},
              {"c._rmessage_integer(m, 's32', 0)", "-6"},
              {"c._rmessage_integer(m, 'u32', 0)", "-294967296"},
              {"c._rmessage_uint52(m, 'u32', 0)", "4000000000"},
              {"c._rmessage_int52(m, 'i64', 0)", "-9000000000"},
              {"c._rmessage_integer(m, 'i64', 0)", "-410065408"},
              {"c._rmessage_int52(m, 's64', 0)", "-7"},
              {"string.format('%.0f', c._rmessage_uint52(m, 'u64', 0))", "18446744073709551616"},
              {"c._rmessage_int52(m, 'u64', 0)", "-1"},
              {"hex(c._rmessage_int64(m, 'u64', 0))", "FFFFFFFFFFFFFFFF"},
              {"c._rmessage_int32(m, 'f32', 0)", "userdata: 0xffffffff"},
              {"c._rmessage_integer(m, 'sf32', 0)", "-8"},
              {"hex(c._rmessage_int64(m, 'f64', 0))", "0100000000000000"},
              {"hex(c._rmessage_int64(m, 'sf64', 0))", "F7FFFFFFFFFFFFFF"},
              {"c._rmessage_real(m, 'dbl', 0)", "0.25"},
              {"c._rmessage_real(m, 'flt', 0)", "-1.5"},
              {"c._rmessage_real(m, 'i32', 0)", "-5"},
              {"c._rmessage_integer(m, 'flag', 0)", "1"},
              {"c._rmessage_string(m, 'text', 0)", "hello"},
              {"hex(c._rmessage_string(m, 'blob', 0))", "0100"},
              {"c._rmessage_string(m, 'colour', 0)", "BLUE"},
              {"c._rmessage_integer(m, 'colour', 0)", "7"},
              {"c._rmessage_integer(m, 'big_number', 0)", "300"},
              {"c._rmessage_integer(c._rmessage_message(m, 'child', 0), 'i32', 0)", "9"},
          });
}

TEST_F(PbcReadTest, RepeatedFieldsByIndex) {
    // Indexes count from 0, so index 2 of the two ints is past the end and reads as 0. A singular
    // field that is present has size 1. An unknown field has size 0, and reading it returns no
    // value at all, which select('#') tells apart from nil.
    check("kit.Scalars", wireFromText("kit.Scalars", kScalars),
          {
              {"c._rmessage_size(m, 'ints')", "2"},
              {"c._rmessage_integer(m, 'ints', 1)", "2"},
              {"c._rmessage_integer(m, 'ints', 2)", "0"},
              {"c._rmessage_size(m, 'packed_s64')", "2"},
              {"c._rmessage_int52(m, 'packed_s64', 0)", "-1"},
              {"c._rmessage_int52(m, 'packed_s64', 1)", "5"},
              {"c._rmessage_string(m, 'names', 1)", "b"},
              {"c._rmessage_string(m, 'colours', 0)", "RED"},
              {"c._rmessage_string(m, 'colours', 1)", "GREEN"},
              {"c._rmessage_size(m, 'i32')", "1"},
              {"c._rmessage_size(m, 'dbl')", "1"},
              {"c._rmessage_size(m, 'child')", "1"},
              {"c._rmessage_size(m, 'no_such')", "0"},
              {"select('#', c._rmessage_integer(m, 'no_such', 0))", "0"},
          });
}

TEST_F(PbcReadTest, AbsentFieldsGiveDefaults) {
    // With empty input the declared defaults come back, yet the size of i32 is 0, so size tells an
    // absent field from one that was sent with its default value. The u64 is formatted because
    // tostring would shorten it to 1.8e+19.
    check("kit.Defaults", "",
          {
              {"c._rmessage_integer(m, 'i32', 0)", "-42"},
              {"string.format('%.0f', c._rmessage_uint52(m, 'u64', 0))", "18000000000000000000"},
              {"c._rmessage_real(m, 'dbl', 0)", "2.5"},
              {"c._rmessage_real(m, 'flt', 0)", "-0.25"},
              {"c._rmessage_integer(m, 'flag', 0)", "1"},
              {"c._rmessage_string(m, 'text', 0)", "harbour"},
              {"hex(c._rmessage_string(m, 'blob', 0))", "6101225C7A"},
              {"c._rmessage_string(m, 'colour', 0)", "BLUE"},
              {"c._rmessage_string(m, 'first', 0)", "RED"},
              {"c._rmessage_integer(m, 'first', 0)", "3"},
              {"c._rmessage_integer(m, 's32', 0)", "-7"},
              {"c._rmessage_int52(m, 'i64', 0)", "-9000000000"},
              {"c._rmessage_size(m, 'i32')", "0"},
          });
    // An absent sub-message still gives a usable handle whose own fields read as defaults. Index 0
    // and index 3 give the same handle.
    check("kit.Scalars", "",
          {
              {"c._rmessage_integer(m, 'i32', 0)", "0"},
              {"c._rmessage_string(m, 'text', 0)", ""},
              {"c._rmessage_string(m, 'colour', 0)", "RED"},
              {"c._rmessage_integer(c._rmessage_message(m, 'child', 0), 'must', 0)", "0"},
              {"c._rmessage_message(m, 'child', 0) == c._rmessage_message(m, 'child', 3)", "true"},
              {"c._rmessage_size(m, 'ints')", "0"},
          });
}

TEST_F(PbcReadTest, WireVariantsThatMustBeAccepted) {
    // Tags here are varints of field number * 8 + wire type: F8 07 is 1016, field 127 as a varint.
    // FA 07 is the same unknown field with a length, and F3 07 to F4 07 is a group, skipped with
    // its contents so that reading resumes at 08 05. Enum number 99 has no name, so it reads as an
    // integer but gives no string.
    struct Case {
        const char* hex;
        const char* expr;
        const char* value;
    } cases[] = {
        {"08010802", "c._rmessage_integer(m, 'i32', 0)", "2"},       // last one wins
        {"9201020304", "c._rmessage_size(m, 'ints')", "2"},          // packed into unpacked
        {"980101980102", "c._rmessage_size(m, 'packed_s64')", "2"},  // the reverse
        {"F807050801", "c._rmessage_integer(m, 'i32', 0)", "1"},     // unknown varint
        {"FA07020000"
         "0801",
         "c._rmessage_integer(m, 'i32', 0)", "1"},
        {"F307"
         "0801"
         "FD0701020304"
         "F407"
         "0805",
         "c._rmessage_integer(m, 'i32', 0)", "5"},
        {"8001"
         "63",
         "c._rmessage_integer(m, 'colour', 0)", "99"},
        {"8001"
         "63",
         "select('#', c._rmessage_string(m, 'colour', 0))", "0"},
    };
    for (const auto& c : cases) {
        exec("m = c._rmessage_new(env, 'kit.Scalars', unhex('" + std::string(c.hex) + "'))");
        EXPECT_EQ(eval(std::string("return ") + c.expr), c.value) << c.hex;
        exec("c._rmessage_delete(m)");
    }
}

}  // namespace
}  // namespace city::luamods::pbc::test
