/*
 * Checks the bytes the module writes, both against exact hex and against libprotobuf's reading of
 * the same bytes. The encode helper creates a message, runs the given Lua writes on it as w, and
 * returns the buffer as hex; reference turns that hex into protobuf text. Together they pin down
 * the layout the writer chooses and also show that an independent decoder understands it.
 */
#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

class PbcWriteTest : public PbcTest {
protected:
    std::string encode(const std::string& type, const std::string& writes) {
        // The buffer is taken as a Lua string before w is deleted, so hex works on bytes that no
        // longer depend on the message.
        return eval("local w = c._wmessage_new(env, '" + type + "') " + writes +
                    " local s = c._wmessage_buffer_string(w) c._wmessage_delete(w) return hex(s)");
    }
    std::string reference(const std::string& type, const std::string& hex) {
        std::string bytes;
        // Two digits make one byte; the bound i + 1 < size keeps substr from taking half a pair.
        // Empty hex gives empty bytes, which read back as empty text.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return textFromWire(type, bytes);
    }
};

TEST_F(PbcWriteTest, PhoneNumberLeavesDefaultTypeOut) {
    const std::string type = "tutorial.Person.PhoneNumber";
    EXPECT_EQ(encode(type,
                     "c._wmessage_string(w, 'number', '87654321') "
                     "c._wmessage_string(w, 'type', 'HOME')"),
              "0A083837363534333231");
    EXPECT_EQ(encode(type,
                     "c._wmessage_string(w, 'number', '87654321') "
                     "c._wmessage_string(w, 'type', 'WORK')"),
              "0A0838373635343332311002");
}

TEST_F(PbcWriteTest, PlainFieldsThenPackedThenSubMessages) {
    // The writes are interleaved on purpose. Plain fields come out first, then the packed values
    // gathered in one run, then the sub-messages, so field 5 (2A) precedes field 4 (22).
    std::string hex = encode("tutorial.Person", R"(
        local phone = c._wmessage_message(w, 'phone')
        c._wmessage_string(phone, 'number', '1')
        c._wmessage_integer(w, 'test', 1)
        c._wmessage_integer(w, 'test', 300)
        c._wmessage_string(w, 'name', 'A')
        c._wmessage_integer(w, 'id', 0)
        c._wmessage_integer(w, 'test', 2)
        c._wmessage_message(w, 'phone')
    )");
    // In the packed run 300 takes two bytes, AC 02, which makes its length 4. id is written even
    // at 0, and the second phone, though never filled, still appears as 22 00.
    EXPECT_EQ(hex,
              "0A0141"
              "1000"
              "2A0401AC0202"
              "2203"
              "0A0131"
              "2200");
    // The text lists fields by number, not in the order of the bytes.
    EXPECT_EQ(reference("tutorial.Person", hex),
              "name: \"A\" id: 0 phone { number: \"1\" } phone { } test: 1 test: 300 test: 2");
}

// An empty hex means that the writes left nothing to encode, in which case text is empty too.
struct ScalarCase {
    const char* type;
    const char* writes;
    const char* hex;
    const char* text;  // libprotobuf's reading of the bytes
};

TEST_F(PbcWriteTest, ScalarEncodings) {
    // A negative i32 is extended to 64 bits and takes ten varint bytes, while s32 and s64 use
    // zigzag, so -1 becomes 1 and -3 becomes 5. _int32 takes a userdata, which the f32 row gets by
    // reading a message first. _int64 takes eight little-endian bytes, so 1 to 8 give
    // 0x0807060504030201. A zero in i32 is dropped, but in repeated ints it is an element and is
    // kept. In game.Player, loose is written one tag per value and comes before the packed items.
    const ScalarCase cases[] = {
        {"kit.Scalars", "c._wmessage_integer(w, 'i32', -1)", "08FFFFFFFFFFFFFFFFFF01", "i32: -1"},
        {"kit.Scalars", "c._wmessage_integer(w, 's32', -1)", "1001", "s32: -1"},
        {"kit.Scalars", "c._wmessage_integer(w, 'u32', 4294967295)", "18FFFFFFFF0F",
         "u32: 4294967295"},
        {"kit.Scalars", "c._wmessage_int52(w, 'i64', -2)", "20FEFFFFFFFFFFFFFFFF01", "i64: -2"},
        {"kit.Scalars", "c._wmessage_int52(w, 's64', -3)", "2805", "s64: -3"},
        {"kit.Scalars", "c._wmessage_uint52(w, 'u64', 2^53)", "308080808080808010",
         "u64: 9007199254740992"},
        {"kit.Scalars",
         "local r = c._rmessage_new(env, 'kit.Scalars', unhex('3D78563412')) "
         "c._add_rmessage(collector, r) c._wmessage_int32(w, 'f32', c._rmessage_int32(r, 'f32', "
         "0))",
         "3D78563412", "f32: 305419896"},
        {"kit.Scalars", "c._wmessage_integer(w, 'sf32', -2)", "45FEFFFFFF", "sf32: -2"},
        {"kit.Scalars", "c._wmessage_int64(w, 'f64', '\\1\\2\\3\\4\\5\\6\\7\\8')",
         "490102030405060708", "f64: 578437695752307201"},
        {"kit.Scalars", "c._wmessage_int64(w, 'sf64', ('\\255'):rep(8))", "51FFFFFFFFFFFFFFFF",
         "sf64: -1"},
        {"kit.Scalars", "c._wmessage_real(w, 'dbl', 0.5)", "59000000000000E03F", "dbl: 0.5"},
        {"kit.Scalars", "c._wmessage_real(w, 'flt', 1.5)", "650000C03F", "flt: 1.5"},
        {"kit.Scalars", "c._wmessage_integer(w, 'flag', 1)", "6801", "flag: true"},
        {"kit.Scalars", "c._wmessage_string(w, 'text', 'hi')", "72026869", "text: \"hi\""},
        {"kit.Scalars", "c._wmessage_string(w, 'blob', '\\0\\1')", "7A020001",
         "blob: \"\\000\\001\""},
        {"kit.Scalars", "c._wmessage_string(w, 'colour', 'GREEN')", "800105", "colour: GREEN"},
        {"kit.Scalars", "c._wmessage_integer(w, 'big_number', 7)", "E01207", "big_number: 7"},
        {"kit.Scalars", "c._wmessage_integer(w, 'must', 0)", "B80100", "must: 0"},
        {"kit.Scalars", "c._wmessage_integer(w, 'i32', 0)", "", ""},
        {"kit.Scalars", "c._wmessage_integer(w, 'ints', 1) c._wmessage_integer(w, 'ints', 0)",
         "900101900100", "ints: 1 ints: 0"},
        {"kit.Scalars",
         "c._wmessage_int52(w, 'packed_s64', -1) c._wmessage_int52(w, 'packed_s64', 1)",
         "9A01020102", "packed_s64: -1 packed_s64: 1"},
        {"kit.Scalars", "c._wmessage_real(w, 'packed_dbl', 1)", "A20108000000000000F03F",
         "packed_dbl: 1"},
        {"kit.Scalars", "c._wmessage_string(w, 'colours', 'BLUE')", "B00107", "colours: BLUE"},
        {"kit.Defaults",
         "c._wmessage_integer(w, 'i32', -42) c._wmessage_string(w, 'text', 'harbour') "
         "c._wmessage_string(w, 'colour', 'BLUE') c._wmessage_string(w, 'first', 'RED') "
         "c._wmessage_real(w, 'dbl', 2.5) c._wmessage_integer(w, 'flag', 1) "
         "c._wmessage_integer(w, 's32', -7) c._wmessage_string(w, 'blob', 'a\\1\"\\\\z')",
         "", ""},
        {"kit.Defaults", "c._wmessage_string(w, 'first', 'GREEN')", "4805", "first: GREEN"},
        {"game.Player",
         "c._wmessage_integer(w, 'gold', 0) c._wmessage_string(w, 'name', '') "
         "c._wmessage_integer(w, 'items', 1) c._wmessage_integer(w, 'items', 2) "
         "c._wmessage_integer(w, 'loose', 1) c._wmessage_integer(w, 'loose', 2)",
         "70017002"
         "42020102",
         "items: 1 items: 2 loose: 1 loose: 2"},
    };
    for (const auto& c : cases) {
        std::string hex = encode(c.type, c.writes);
        EXPECT_EQ(hex, c.hex) << c.writes;
        // The second check catches a wrong expectation in the hex column, since libprotobuf
        // decodes the bytes on its own.
        EXPECT_EQ(reference(c.type, hex), c.text) << c.writes;
    }
}

TEST_F(PbcWriteTest, NestedMessagesEncodeRecursively) {
    // child is opened before i32 is written and filled afterwards, so lengths can only be settled
    // when the buffer is built. The child's 9 bytes are 3 for ints, 3 for the grandchild's tag and
    // length, and 3 for its text.
    std::string hex = encode("kit.Scalars", R"(
        local child = c._wmessage_message(w, 'child')
        c._wmessage_integer(child, 'ints', 5)
        c._wmessage_integer(w, 'i32', 1)
        local grandchild = c._wmessage_message(child, 'child')
        c._wmessage_string(grandchild, 'text', 'x')
    )");
    EXPECT_EQ(hex,
              "0801"
              "8A0109"
              "900105"
              "8A0103"
              "720178");
    EXPECT_EQ(reference("kit.Scalars", hex), "i32: 1 child { child { text: \"x\" } ints: 5 }");
}

TEST_F(PbcWriteTest, BufferGivesPointerAndLength) {
    // The length 9 is one tag byte, one length byte and the 7 letters of harbour. w is deleted
    // last because ptr comes from its buffer, which m was opened on.
    EXPECT_EQ(eval(R"(
        local w = c._wmessage_new(env, 'kit.Scalars')
        c._wmessage_string(w, 'text', 'harbour')
        local ptr, len = c._wmessage_buffer(w)
        assert(type(ptr) == 'userdata' and len == 9)
        -- the pointer form is accepted wherever bytes are
        local m = c._rmessage_new(env, 'kit.Scalars', ptr, len)
        local text = c._rmessage_string(m, 'text', 0)
        c._rmessage_delete(m)
        c._wmessage_delete(w)
        return text
    )"),
              "harbour");
}

TEST_F(PbcWriteTest, UnknownTypeGivesNullHandle) {
    // The failure gives a userdata, not nil, so a plain truth test in Lua would not notice it.
    // Asking for a sub-message of the integer field i32 gives an equal handle.
    EXPECT_EQ(eval("local w = c._wmessage_new(env, 'no.Such') "
                   "local s = c._wmessage_new(env, 'kit.Scalars') "
                   "local r = type(w) .. tostring(w == c._wmessage_message(s, 'i32')) "
                   "c._wmessage_delete(s) return r"),
              "userdatatrue");
}

// Wrong enum names, strings for number fields and unknown fields share one message, which ends
// with the rejected value rather than the field name.
TEST_F(PbcWriteTest, BadValuesRaise) {
    struct Case {
        const char* writes;
        const char* error;
    } cases[] = {
        {"c._wmessage_string(w, 'colour', 'PINK')", "Write string error : PINK"},
        {"c._wmessage_string(w, 'i32', 'x')", "Write string error : x"},
        {"c._wmessage_string(w, 'nope', 'y')", "Write string error : y"},
        {"c._wmessage_uint52(w, 'u64', -1)", "negative number : -1 passed to unsigned field"},
        {"c._wmessage_int64(w, 'f64', 'abc')", "Need an 8 length string for int64"},
    };
    for (const auto& c : cases) {
        // w is a global so that the failing chunk and the later delete can both reach it; each row
        // gets a fresh message, so no row depends on what an earlier error left behind.
        ASSERT_EQ(exec("w = c._wmessage_new(env, 'kit.Scalars')"), "");
        EXPECT_EQ(errorOf(c.writes), c.error) << c.writes;
        EXPECT_EQ(exec("c._wmessage_delete(w)"), "");
    }
}

}  // namespace
}  // namespace city::luamods::pbc::test
