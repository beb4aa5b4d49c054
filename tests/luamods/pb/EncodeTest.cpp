/*
 * Checks the exact bytes `pb.encode` writes for Lua values and the full text of the errors it
 * raises. Rows are pasted into Lua chunks and run through `eval`, and the bytes come back as hex
 * text to be compared as strings. The vector tests run without setting any option; the tests that
 * need one set it in their own chunk.
 */
#include "LuaPbFixture.h"

namespace {

// `hex` is compared as text, so it must match the output of `hex()` exactly: upper case, one space
// between bytes, and an empty string when nothing is written.
struct EncodeCase {
    const char* type;
    const char* value;  // Lua expression
    const char* hex;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.type << " " << c.value;
}

// The plain `TEST_F` tests below use this class too. They have no parameter, so they must not call
// `GetParam`.
class PbEncode : public LuaPbFixture, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(PbEncode, GivesExactBytes) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(eval(std::string("return hex(pb.encode('") + c.type + "', " + c.value + "))"), c.hex)
        << c.type << " " << c.value;
}

// Each row writes at most one field per message, since the order of several would follow Lua's
// unspecified table order. The varint `AC 02` is 44 + 2 * 128 = 300. A negative int32 is widened
// to 64 bits and takes ten bytes, whereas zigzag sint32 writes -1 as the single byte `01`.
// Fractions are cut toward zero, so -3.9 becomes -3. `'#18446744073709551615'` wraps to -1 in the
// signed field and gives the same bytes there as in the unsigned one. `8A 01` is 138, field 17
// with a length.
INSTANTIATE_TEST_SUITE_P(
    Vectors, PbEncode,
    ::testing::Values(
        EncodeCase{"MyMessage", "{intList={1,2,3}}", "0A 03 01 02 03"},
        EncodeCase{"MyMessage", "{nopacks={1,2,3}}", "10 01 10 02 10 03"},
        EncodeCase{"MyMessage", "{intList={}}", ""},
        EncodeCase{"MessageB", "{messageValue={{}}}", "0A 00"},
        EncodeCase{"MessageB", "{messageValue={{intValue=1}}}", "0A 02 08 01"},
        EncodeCase{"MessageB", "{messageValue={{intValue=1},{intValue=2}}}",
                   "0A 02 08 01 0A 02 08 02"},
        // proto3 zero scalars are left out; proto2 fields are written when present.
        EncodeCase{".game.Scalars", "{i32=0, s='', b=false, d=0, kind='KIND_NONE'}", ""},
        EncodeCase{"Person", "{age=0}", "10 00"}, EncodeCase{"Person", "{name=''}", "0A 00"},
        // A oneof member is written even when zero.
        EncodeCase{"game.Bag", "{code=0}", "20 00"},
        EncodeCase{"game.Scalars", "{i32=-1}", "28 FF FF FF FF FF FF FF FF FF 01"},
        EncodeCase{"game.Scalars", "{i32=300}", "28 AC 02"},
        EncodeCase{"game.Scalars", "{si32=-1}", "78 01"},
        EncodeCase{"game.Scalars", "{si64=-2}", "80 01 03"},
        EncodeCase{"game.Scalars", "{u32=4294967295}", "58 FF FF FF FF 0F"},
        EncodeCase{"game.Scalars", "{sfx32=-2}", "6D FE FF FF FF"},
        EncodeCase{"game.Scalars", "{fx32=1}", "3D 01 00 00 00"},
        EncodeCase{"game.Scalars", "{fx64=1}", "31 01 00 00 00 00 00 00 00"},
        EncodeCase{"game.Scalars", "{sfx64=-1}", "71 FF FF FF FF FF FF FF FF"},
        EncodeCase{"game.Scalars", "{d=1.5}", "09 00 00 00 00 00 00 F8 3F"},
        EncodeCase{"game.Scalars", "{f=1.5}", "15 00 00 C0 3F"},
        EncodeCase{"game.Scalars", "{b=1}", "40 01"},
        EncodeCase{"game.Scalars", "{kind='KIND_SEA'}", "60 02"},
        EncodeCase{"game.Scalars", "{kind=1}", "60 01"},
        EncodeCase{"game.Scalars", "{kind=9}", "60 09"},
        EncodeCase{"game.Scalars", "{i64='#18446744073709551615'}",
                   "18 FF FF FF FF FF FF FF FF FF 01"},
        EncodeCase{"game.Scalars", "{u64='#18446744073709551615'}",
                   "20 FF FF FF FF FF FF FF FF FF 01"},
        EncodeCase{"game.Scalars", "{i64='-2'}", "18 FE FF FF FF FF FF FF FF FF 01"},
        EncodeCase{"game.Scalars", "{i64='#-0x10'}", "18 F0 FF FF FF FF FF FF FF FF 01"},
        EncodeCase{"game.Scalars", "{i64='0x7B'}", "18 7B"},
        EncodeCase{"game.Scalars", "{i64=3.9}", "18 03"},
        EncodeCase{"game.Scalars", "{i64=-3.9}", "18 FD FF FF FF FF FF FF FF FF 01"},
        EncodeCase{"game.Scalars", "{i64=2^40}", "18 80 80 80 80 80 20"},
        EncodeCase{"game.Scalars", "{names={'a','','b'}}", "8A 01 01 61 8A 01 00 8A 01 01 62"},
        // Repeated fields stop at the first hole.
        EncodeCase{"MyMessage", "{intList={1,2,nil,4}}", "0A 02 01 02"},
        EncodeCase{"game.Bag", "{kinds={'KIND_CITY', 2, 0}}", "2A 03 01 02 00"},
        // Zero keys and values are left out of map entries; message values stay.
        EncodeCase{"game.Bag", "{counts={gold=0}}", "0A 06 0A 04 67 6F 6C 64"},
        EncodeCase{"game.Bag", "{counts={['']=5}}", "0A 02 10 05"},
        EncodeCase{"game.Bag", "{places={[0]={}}}", "12 02 12 00"},
        EncodeCase{"game.Bag", "{places={[3]={x=1}}}", "12 06 08 03 12 02 08 01"},
        // Keys that are not fields are ignored, and so are non-string keys.
        EncodeCase{"Person", "{age=5, nickname='x', [1]=2}", "10 05"},
        EncodeCase{"game.Player", "{pos={}}", "3A 00"}));

TEST_F(PbEncode, LongContentGetsMultiByteLengths) {
    // 200 is written as `C8 01` (72 + 128), making 1 + 2 + 200 = 203 bytes.
    EXPECT_EQ(eval("local s = pb.encode('Person', {name=string.rep('a', 200)})\n"
                   "return hex(s:sub(1, 4)), #s"),
              "0A C8 01 61,203");
    // A nested message longer than 127 bytes moves its content behind a 2-byte length.
    EXPECT_EQ(eval("local s = pb.encode('Holder', {person={name=string.rep('b', 130)}})\n"
                   "return hex(s:sub(1, 6)), #s, s:sub(-1)"),
              "0A 85 01 0A 82 01,136,b");
}

TEST_F(PbEncode, EncodeOrderFollowsFieldNumbers) {
    // The keys are given out of order on purpose. The tags `08`, `12`, `42` and `52` are fields 1,
    // 2, 8 and 10. Without this option several fields have no order that a test could rely on.
    EXPECT_EQ(eval("pb.option('encode_order')\n"
                   "return hex(pb.encode('game.Player', {motto='m', id=1, name='n', items={7}}))"),
              "08 01 12 01 6E 42 01 07 52 01 6D");
}

TEST_F(PbEncode, EncodeDefaultValuesWritesProto3Zeros) {
    // Just `x` is written: the option keeps a zero that the table holds, but does not add the
    // missing `y`.
    EXPECT_EQ(eval("pb.option('encode_default_values')\n"
                   "return hex(pb.encode('game.Pos', {x=0}))"),
              "08 00");
    EXPECT_EQ(eval("pb.option('no_encode_default_values')\n"
                   "return hex(pb.encode('game.Pos', {x=0}))"),
              "");
}

// `call` is a complete expression, so rows can also test `pb.decode`, and `message` is the
// complete error text, unlike the decode tests' shortened one.
struct ErrorCase {
    const char* call;  // Lua expression calling pb
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.call;
}

class PbEncodeError : public LuaPbFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PbEncodeError, RaisesTheDocumentedText) {
    const ErrorCase& c = GetParam();
    // As in the decode tests, the result passes through `r` to avoid a tail call, which would cost
    // the error its function name.
    EXPECT_EQ(eval(std::string("return errorof(function() local r = ") + c.call + " return r end)"),
              c.message);
}

// An enum name that is not known is an error, although the vectors above accept an unknown enum
// number. 2^63 is one past the largest int64 and is reported as out of range, but a string too
// large for 64 bits is reported as a wrong type, the same as `'12abc'`. A map key of the wrong
// type is reported under the field name `key`, and the number 1 is not turned into a string for
// it.
INSTANTIATE_TEST_SUITE_P(
    Messages, PbEncodeError,
    ::testing::Values(
        ErrorCase{"pb.encode('Person', {name=true})",
                  "bad argument #2 to 'encode' (string expected for field 'name', got boolean)"},
        ErrorCase{
            "pb.encode('Person', {age='x'})",
            "bad argument #2 to 'encode' (number/'#number' expected for field 'age', got string)"},
        ErrorCase{
            "pb.encode('Person', {age={}})",
            "bad argument #2 to 'encode' (number/'#number' expected for field 'age', got table)"},
        ErrorCase{
            "pb.encode('TestEnum', {color='foo'})",
            "bad argument #2 to 'encode' (can not encode unknown enum 'foo' at field 'color')"},
        ErrorCase{"pb.encode('Foo', {})",
                  "bad argument #1 to 'encode' (type 'Foo' does not exists)"},
        ErrorCase{"pb.decode('Foo', '')",
                  "bad argument #1 to 'decode' (type 'Foo' does not exists)"},
        ErrorCase{"pb.encode('game.Player', {pos=5})",
                  "bad argument #2 to 'encode' (table expected for field 'pos', got number)"},
        ErrorCase{"pb.encode('game.Player', {items=5})",
                  "bad argument #2 to 'encode' (table expected for field 'items', got number)"},
        ErrorCase{"pb.encode('game.Scalars', {d='x'})",
                  "bad argument #2 to 'encode' (number expected for field 'd', got string)"},
        ErrorCase{"pb.encode('game.Scalars', {i64=2^63})",
                  "bad argument #2 to 'encode' (number out of integer range for field 'i64')"},
        ErrorCase{
            "pb.encode('game.Scalars', {i64='#99999999999999999999'})",
            "bad argument #2 to 'encode' (number/'#number' expected for field 'i64', got string)"},
        ErrorCase{
            "pb.encode('game.Scalars', {i64='12abc'})",
            "bad argument #2 to 'encode' (number/'#number' expected for field 'i64', got string)"},
        ErrorCase{"pb.encode('game.Player', 5)",
                  "bad argument #2 to 'encode' (table expected, got number)"},
        ErrorCase{"pb.encode('game.Bag', {counts={[1]=2}})",
                  "bad argument #2 to 'encode' (string expected for field 'key', got number)"}));

TEST_F(PbEncode, ATableContainingItselfFailsInsteadOfRecursingForever) {
    // `n` is its own `next`, so there is no innermost message to start from. The encoder stops on
    // nesting depth, which is why the text only asks whether a table contains itself.
    EXPECT_EQ(eval("local n = {value=1}; n.next = n\n"
                   "return errorof(function() local r = pb.encode('game.Node', n) return r end)"),
              "bad argument #2 to 'encode' (message nesting too deep (a table contains itself?))");
}

}  // namespace
