/*
 * Checks how _decode fills a Lua table from wire bytes. The fixture loads render and sub into Lua,
 * decode hands the bytes over in the global INPUT, and the outcome comes back as one string
 * holding the success flag and the rendered table. Sub-messages stay unparsed here: sub records
 * the type name and raw bytes it receives, so the expected strings show what reached the callback.
 */
#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

// render(t) lists a decoded table with sorted keys, so one string shows
// every value and its Lua type.
const char* kRender = R"(
function render(v)
    local t = type(v)
    if t == 'string' then return string.format('%q', v) end
    if t == 'userdata' then return 'ptr:' .. tostring(v):match('0x%x+') end
    if t ~= 'table' then return tostring(v) end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    if #keys == #v and #v > 0 then
        local items = {}
        for i, e in ipairs(v) do items[i] = render(e) end
        return '{' .. table.concat(items, ',') .. '}'
    end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. render(v[k]) end
    return '{' .. table.concat(parts, ',') .. '}'
end
function sub(typename, bytes) return { type = typename, hex = hex(bytes) } end
)";

class PbcDecodeTest : public PbcTest {
protected:
    void SetUp() override {
        PbcTest::SetUp();
        ASSERT_EQ(exec(kRender), "");
    }
    // Both type and target are pasted into the script as Lua source, so type must hold no quote
    // and target must be a table expression. A prefilled target shows what decoding keeps, appends
    // to or clears.
    std::string decode(const std::string& type, const std::string& bytes,
                       const std::string& target = "{}") {
        setGlobalBytes("INPUT", bytes);
        return eval("local t = " + target + " local ok = c._decode(env, sub, t, '" + type +
                    "', INPUT) return tostring(ok) .. ' ' .. render(t)");
    }
};

TEST_F(PbcDecodeTest, FillsTargetPerTypeCode) {
    std::string bytes = wireFromText("kit.Scalars", R"(
        i32: -5 s32: -6 u32: 4000000000 i64: -9000000000 s64: -7 u64: 18446744073709551615
        f32: 4294967295 sf32: -8 f64: 1 sf64: -9 dbl: 0.25 flt: -1.5 flag: true
        text: "hi" blob: "\001" colour: BLUE child { i32: 9 } must: 0 big_number: 300)");
    // Some kinds have a special Lua form: f32 and sf32 are light userdata, so -8 prints as
    // 0xfffffff8; f64 and sf64 are eight raw little-endian bytes; u64 becomes a number whose low
    // digits are lost in print.
    EXPECT_EQ(decode("kit.Scalars", bytes),
              "true {big_number=300,blob=\"\\1\",child={hex=\"0809\",type=\"kit.Scalars\"},"
              "colour=\"BLUE\",dbl=0.25,f32=ptr:0xffffffff,"
              "f64=\"\\1\\0\\0\\0\\0\\0\\0\\0\",flag=true,flt=-1.5,i32=-5,i64=-9000000000,"
              "must=0,s32=-6,s64=-7,sf32=ptr:0xfffffff8,"
              "sf64=\"\xF7\xFF\xFF\xFF\xFF\xFF\xFF\xFF\",text=\"hi\",u32=4000000000,"
              "u64=1.844674407371e+19}");
}

TEST_F(PbcDecodeTest, RepeatedFieldsAppend) {
    // Two encoded messages joined end to end form one valid message, so the second one's fields
    // count as later occurrences of the same fields.
    std::string bytes = wireFromText("kit.Scalars", R"(
        ints: 1 names: "a" ints: 2 packed_s64: -1 packed_s64: 2 colours: GREEN
        child { i32: 1 })") +
                        wireFromText("kit.Scalars", R"(child { i32: 2 } names: "b")");
    // "child" is single: the second value replaces the first.
    EXPECT_EQ(decode("kit.Scalars", bytes, "{ ints = { 9 }, packed_s64 = { 7 } }"),
              "true {child={hex=\"0802\",type=\"kit.Scalars\"},colours={\"GREEN\"},"
              "ints={9,1,2},names={\"a\",\"b\"},packed_s64={7,-1,2}}");
    // Unknown enum ids: nil for a single field, left out of an array.
    EXPECT_EQ(decode("kit.Scalars", std::string("\x80\x01\x63\xB0\x01\x63\xB0\x01\x03", 9),
                     "{ colour = 'RED' }"),
              "true {colours={\"RED\"}}");
}

TEST_F(PbcDecodeTest, MessagesGoThroughTheCallback) {
    std::string bytes = wireFromText(
        "tutorial.Person", "name: \"Alice\" id: 1 phone { number: \"1\" } phone { number: \"2\" }");
    EXPECT_EQ(decode("tutorial.Person", bytes),
              "true {id=1,name=\"Alice\",phone={{hex=\"0A0131\",type=\"tutorial.Person."
              "PhoneNumber\"},{hex=\"0A0132\",type=\"tutorial.Person.PhoneNumber\"}}}");
    // Byte 34 is 0x22, field 4 with a length, and the length is 0, so one empty phone is enough to
    // run the callback. Its error leaves _decode as a raise, not as a false result.
    EXPECT_EQ(errorOf("c._decode(env, function() error('stop here') end, {}, 'tutorial.Person', "
                      "'\\34\\0')"),
              "stop here");
}

TEST_F(PbcDecodeTest, UnknownFieldsAreIgnoredAndMismatchesFail) {
    // F8 07 is the varint 1016, which is 127 * 8 + 0: field 127 as a varint, absent from the
    // schema. Its value 05 must be skipped too, or 08 01 would not be read as i32.
    EXPECT_EQ(decode("kit.Scalars", std::string("\xF8\x07\x05\x08\x01", 5)), "true {i32=1}");
    EXPECT_EQ(decode("kit.Scalars", "\x0A\x01\x00"), "false {}");
    EXPECT_EQ(decode("kit.Nothing", ""), "false {}");
    EXPECT_EQ(eval("return c._last_error(env)"), "decode: unknown type kit.Nothing");
}

}  // namespace
}  // namespace city::luamods::pbc::test
