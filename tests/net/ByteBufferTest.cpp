/*
 * Pins down the byte layout of ByteBuffer and the errors it raises. Encoding cases write values,
 * compare the exact bytes and read them back through a second buffer, while misuse cases run one
 * forbidden action and compare the error text. A default-made buffer grows as it is written; one
 * made from bytes starts at position 0 and keeps its size. Reads and writes share one position,
 * which explains several of the cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "net/ByteBuffer.h"

namespace {

using city::ByteBuffer;
using Bytes = ByteBuffer::Bytes;

// One row of the encoding table: write fills an empty buffer, encoded is the exact result, and
// readBack has to consume all of it.
struct EncodingCase {
    const char* name;
    std::function<void(ByteBuffer&)> write;
    Bytes encoded;
    std::function<void(ByteBuffer&)> readBack;  // checks the decoded values
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name;
}

class ByteBufferEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Comparing with fixed bytes catches a layout change that a round trip alone would miss, such as
// both directions switching byte order together.
TEST_P(ByteBufferEncodingTest, WritesTheExactBytesAndReadsThemBack) {
    const EncodingCase& c = GetParam();
    ByteBuffer writer;
    c.write(writer);
    EXPECT_EQ(writer.ToBytes(), c.encoded);
    // A new buffer is needed because the writer's position is at its end, where any read would
    // fail.
    ByteBuffer reader(writer.ToBytes());
    c.readBack(reader);
    // Reading must use up exactly the encoded length, so a count or value read with the wrong
    // width shows up here.
    EXPECT_EQ(reader.position(), c.encoded.size());
}

// Integers and counts are stored low byte first, but floats and doubles high byte first: 1.0f is
// 0x3F800000 and is stored as 3F 80 00 00. String counts are in bytes, so an "h" plus a two-byte
// UTF-8 letter has count 3.
const EncodingCase kEncodings[] = {
    {"Byte",
     [](ByteBuffer& b) { b.WriteByte(0xAB); },
     {0xAB},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadByte(), 0xAB); }},
    {"ShortLittleEndian",
     [](ByteBuffer& b) { b.WriteShort(0x1234); },
     {0x34, 0x12},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadShort(), 0x1234); }},
    {"ShortReadsBackSigned",
     [](ByteBuffer& b) {
         b.WriteShort(-1);
         b.WriteShort(-32768);
         // 40000 is 0x9C40, stored as 40 9C. Read as a signed short it would be -25536, so the
         // count must be treated as unsigned.
         b.WriteString(std::string(40000, 'x'));
     },
     [] {
         Bytes bytes{0xFF, 0xFF, 0x00, 0x80, 0x40, 0x9C};
         bytes.insert(bytes.end(), 40000, 'x');
         return bytes;
     }(),
     [](ByteBuffer& b) {
         EXPECT_EQ(b.ReadShort(), -1);
         EXPECT_EQ(b.ReadShort(), -32768);
         EXPECT_EQ(b.ReadString().size(), 40000u) << "a string count stays unsigned";
     }},
    {"IntLittleEndian",
     [](ByteBuffer& b) { b.WriteInt(0x01020304); },
     {4, 3, 2, 1},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadInt(), 0x01020304); }},
    {"NegativeInt",
     [](ByteBuffer& b) { b.WriteInt(-2); },
     {0xFE, 0xFF, 0xFF, 0xFF},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadInt(), -2); }},
    {"LongLittleEndian",
     [](ByteBuffer& b) { b.WriteLong(0x0102030405060708ll); },
     {8, 7, 6, 5, 4, 3, 2, 1},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadLong(), 0x0102030405060708ll); }},
    {"FloatBigEndian",
     [](ByteBuffer& b) { b.WriteFloat(1.0f); },
     {0x3F, 0x80, 0, 0},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadFloat(), 1.0f); }},
    {"NegativeFloat",
     [](ByteBuffer& b) { b.WriteFloat(-2.5f); },
     {0xC0, 0x20, 0, 0},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadFloat(), -2.5f); }},
    {"DoubleBigEndian",
     [](ByteBuffer& b) { b.WriteDouble(1.0); },
     {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadDouble(), 1.0); }},
    {"StringWithShortCountAndUtf8",
     [](ByteBuffer& b) { b.WriteString("h\xC3\xA9"); },
     {3, 0, 'h', 0xC3, 0xA9},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), "h\xC3\xA9"); }},
    {"EmptyString",
     [](ByteBuffer& b) { b.WriteString(""); },
     {0, 0},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadString(), ""); }},
    {"BytesWithIntCount",
     [](ByteBuffer& b) {
         // The count takes four bytes here, against two for a string, and the zero in the middle
         // is ordinary data.
         b.WriteBytes({1, 0, 3});
     },
     {3, 0, 0, 0, 1, 0, 3},
     [](ByteBuffer& b) {
         EXPECT_EQ(b.ReadBytes(), (Bytes{1, 0, 3}));
     }},
    {"BufferIsBytes",
     [](ByteBuffer& b) { b.WriteBuffer({9}); },
     {1, 0, 0, 0, 9},
     [](ByteBuffer& b) { EXPECT_EQ(b.ReadBuffer(), (Bytes{9})); }},
    {"MixedInOrder",
     [](ByteBuffer& b) {
         // The values follow each other without padding or type marks: 2 + (2 + 2) + 4 = 10 bytes.
         // They must therefore be read in the order they were written.
         b.WriteShort(101);
         b.WriteString("ok");
         b.WriteInt(7);
     },
     {101, 0, 2, 0, 'o', 'k', 7, 0, 0, 0},
     [](ByteBuffer& b) {
         EXPECT_EQ(b.ReadShort(), 101);
         EXPECT_EQ(b.ReadString(), "ok");
         EXPECT_EQ(b.ReadInt(), 7);
     }},
};

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ByteBufferEncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the misuse table: act must throw, and message is the complete text of the exception.
struct MisuseCase {
    const char* name;
    std::function<void()> act;
    std::string message;
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const MisuseCase& c, std::ostream* out) {
    *out << c.name;
}

class ByteBufferMisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(ByteBufferMisuseTest, Throws) {
    try {
        GetParam().act();
        // Reached only when act returned normally. It records a failure without throwing, so the
        // handler below is not involved.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
}

const MisuseCase kMisuse[] = {
    {"ReadPastTheEnd",
     [] {
         // An int needs four bytes and only three are there.
         ByteBuffer(Bytes{1, 2, 3}).ReadInt();
     },
     "Unable to read beyond the end of the stream."},
    {"ReadFromAWritingBuffer",
     [] {
         // Writing left the position at 4, the end of the data, so even a single byte cannot be
         // read back.
         ByteBuffer b;
         b.WriteInt(1);
         b.ReadByte();
     },
     "Unable to read beyond the end of the stream."},
    {"StringLongerThanItsBytes",
     [] {
         // The count promises five bytes, but just one follows it.
         ByteBuffer(Bytes{5, 0, 'a'}).ReadString();
     },
     "Unable to read beyond the end of the stream."},
    {"WritePastAReadingBuffer", [] { ByteBuffer(Bytes{0}).WriteShort(1); },
     "Memory stream is not expandable."},
    {"UseAfterClose",
     [] {
         ByteBuffer b;
         b.Close();
         b.WriteByte(1);
     },
     "Cannot access a closed Stream."},
};

INSTANTIATE_TEST_SUITE_P(Cases, ByteBufferMisuseTest, ::testing::ValuesIn(kMisuse),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading the short moves the shared position to 2, so the write replaces bytes 2 and 3 with 0B
// 0A. It ends exactly at the fixed size of 4; going further would raise the error of the
// WritePastAReadingBuffer case.
TEST(ByteBufferTest, AReadingBufferCanBeOverwrittenWithinItsSize) {
    ByteBuffer b(Bytes{1, 2, 3, 4});
    b.ReadShort();
    b.WriteShort(0x0A0B);
    EXPECT_EQ(b.ToBytes(), (Bytes{1, 2, 0x0B, 0x0A}));
}

}  // namespace
