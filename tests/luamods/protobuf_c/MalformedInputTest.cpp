/*
 * Gives damaged wire data to the three readers, _rmessage_new, _decode and _pattern_unpack, and
 * checks that they refuse it in their own way: no result, false, and no result. One table lists
 * single faults, a second test cuts a good message at every byte, and others try extreme nesting
 * and bad pointer arguments. Patterns and sizes are kept in Lua globals, because later eval calls
 * need values made by an earlier exec.
 */
#include <algorithm>
#include <vector>

#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

using PbcMalformedInputTest = PbcTest;

// Bytes that every reader must refuse as a kit.Scalars message.
// _decode hands sub-message bytes to its callback unread, so only the
// other readers see the fault inside one.
const struct {
    // Wire bytes in hex. In 7205616263, for example, 72 is field 14 with a length, 05 is that
    // length, and only three bytes follow.
    const char* hex;
    const char* what;
    bool nested = false;
} kMalformed[] = {
    {"08", "truncated varint"},
    {"08FFFFFFFFFFFFFFFFFFFF01", "varint longer than ten bytes"},
    {"7205616263", "length past the end"},
    {"72FFFFFFFF0F", "huge length"},
    {"F607", "unknown wire type 6"},
    {"FF07", "unknown wire type 7"},
    {"0001", "field number zero"},
    {"3D0102", "truncated fixed32"},
    {"49010203", "truncated fixed64"},
    {"0A0100", "string wire type for a varint field"},
    {"8A010208FF", "bad bytes inside a sub-message", true},
    {"9A01030102", "packed run past the end"},
    {"A201030000000000", "packed doubles with a partial element"},
    {"F3070801", "unterminated group"},
    {"F407", "end group without a start"},
    {"FFFFFFFFFF0F", "tag beyond 32 bits"},
};

TEST_F(PbcMalformedInputTest, EveryReaderRefusesBadBytes) {
    // The collector frees p, so no delete is needed. size is computed from 'im', the same string
    // later given to _pattern_unpack, and the two must stay in step.
    ASSERT_EQ(exec("p = c._pattern_new(env, 'kit.Scalars', '@i32 %d child %s') "
                   "c._add_pattern(collector, p) size = c._pattern_size('im')"),
              "");
    for (const auto& c : kMalformed) {
        std::string input = "unhex('" + std::string(c.hex) + "')";
        EXPECT_EQ(eval("return select('#', c._rmessage_new(env, 'kit.Scalars', " + input + "))"),
                  "0")
            << c.what;
        // Read before the other readers run, because a failing _decode stores a text of its own.
        EXPECT_NE(eval("return c._last_error(env)"), "") << c.what;
        EXPECT_EQ(eval("return c._decode(env, function() return {} end, {}, 'kit.Scalars', " +
                       input + ")"),
                  c.nested ? "true" : "false")
            << c.what;
        EXPECT_EQ(eval("return select('#', c._pattern_unpack(p, 'im', size, " + input + "))"), "0")
            << c.what;
    }
}

// A message cut at any byte parses only where the cut falls between fields.
TEST_F(PbcMalformedInputTest, TruncatedMessagesFailInsideFields) {
    const char* fields[] = {
        "08FFFFFFFFFFFFFFFFFF01",  // i32 -1, ten-byte varint
        "7205686172626F",          // text "harbo"
        "8A0105"
        "0801"
        "720178",  // child { i32: 1 text: "x" }
        "9A0103"
        "010203",  // packed_s64
        "49"
        "0102030405060708",  // f64
        "3D"
        "01020304",  // f32
        "E01207",    // big_number 7
    };
    std::string all;
    std::vector<size_t> boundaries = {0};
    for (const char* f : fields) {
        all += f;
        // Two hex digits are one byte, so the offsets come out as 0, 11, 18, 26, 32, 41, 46 and
        // 49. Offset 0 counts because an empty message is valid.
        boundaries.push_back(all.size() / 2);
    }
    ASSERT_EQ(exec("p = c._pattern_new(env, 'kit.Scalars', '@i32 %d child %s') "
                   "c._add_pattern(collector, p) size = c._pattern_size('im')"),
              "");
    setGlobalBytes("ALL", "");
    ASSERT_EQ(exec("ALL = unhex('" + all + "')"), "");
    // The bound is inclusive, so the uncut message is tried as well. A cut within child also fails
    // in _decode, as the length of child then runs past the end.
    for (size_t n = 0; n <= all.size() / 2; ++n) {
        bool boundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
        std::string cut = "ALL:sub(1, " + std::to_string(n) + ")";
        const char* expected = boundary ? "true" : "false";
        EXPECT_EQ(eval("local m = c._rmessage_new(env, 'kit.Scalars', " + cut +
                       ") if m then c._rmessage_delete(m) end return m ~= nil"),
                  expected)
            << n;
        EXPECT_EQ(
            eval("return c._decode(env, function() return {} end, {}, 'kit.Scalars', " + cut + ")"),
            expected)
            << n;
        // A successful unpack returns two values even when the cut removed the fields, so the
        // count alone separates success from failure.
        EXPECT_EQ(eval("return select('#', c._pattern_unpack(p, 'im', size, " + cut + ")) == 2"),
                  expected)
            << n;
    }
}

TEST_F(PbcMalformedInputTest, DeepNestingIsRefused) {
    // Builds the message from the inside out, wrapping the bytes so far in field 17 (tag 8A 01)
    // with their length. Lengths of 128 or more take several bytes: 300 gives AC, its low seven
    // bits with the top bit set, and then 02.
    auto nested = [](int depth) {
        std::string bytes;
        for (int i = 0; i < depth; ++i) {
            std::string length;
            size_t n = bytes.size();
            while (n >= 0x80) {
                length += static_cast<char>(n | 0x80);
                n >>= 7;
            }
            length += static_cast<char>(n);
            bytes = "\x8A\x01" + length + bytes;
        }
        return bytes;
    };
    // 50 levels must be accepted and 5000 refused; the exact limit between them is not tested.
    setGlobalBytes("OK", nested(50));
    setGlobalBytes("DEEP", nested(5000));
    EXPECT_EQ(eval("local m = c._rmessage_new(env, 'kit.Scalars', OK) "
                   "local r = type(m) c._rmessage_delete(m) return r"),
              "userdata");
    EXPECT_EQ(eval("return select('#', c._rmessage_new(env, 'kit.Scalars', DEEP))"), "0");
    EXPECT_NE(eval("return c._last_error(env)").find("too deep"), std::string::npos);
}

TEST_F(PbcMalformedInputTest, PointerArgumentsAreChecked) {
    ASSERT_EQ(exec("w = c._wmessage_new(env, 'kit.Scalars')"), "");
    // A call in the middle of an argument list is cut to one value, so the number after it is the
    // explicit length. With nil data the blame falls on argument 3 if no length is given, and on
    // the length if it is 4. A negative length is refused even with a real buffer.
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"c._rmessage_new(env, 'kit.Scalars', nil)",
         "bad argument #3 to '_rmessage_new' (string or pointer expected)"},
        {"c._rmessage_new(env, 'kit.Scalars', c._wmessage_new(env, 'no.Such'), 4)",
         "bad argument #4 to '_rmessage_new' (invalid length)"},
        {"c._decode(env, print, {}, 'kit.Scalars', c._wmessage_buffer(w), -1)",
         "bad argument #6 to '_decode' (invalid length)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.call;
    EXPECT_EQ(exec("c._wmessage_delete(w)"), "");
}

}  // namespace
}  // namespace city::luamods::pbc::test
