/*
 * Packs and unpacks numbers, strings and byte arrays at one position that reads and writes both
 * move forward. The public calls end in the private write and read, which check that the buffer is
 * open, check the bounds and advance. There is no way to move back, so what was written is read by
 * making a second buffer over ToBytes(). Values carry no type marks: the reader must ask for them
 * in the order they were written.
 */
#include "net/ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace city {

// Starts at position 0 with a fixed size, so writes replace the given bytes and throw once they
// would pass the end.
ByteBuffer::ByteBuffer(Bytes data) : data_(std::move(data)), expandable_(false) {}

void ByteBuffer::checkOpen() const {
    if (closed_) throw std::logic_error("Cannot access a closed Stream.");
}

void ByteBuffer::write(const void* bytes, std::size_t n) {
    checkOpen();
    if (position_ + n > data_.size()) {
        if (!expandable_) throw std::length_error("Memory stream is not expandable.");
        // Grows only by what is missing: 3 bytes written at position 6 of an 8-byte buffer make it
        // 9 bytes long.
        data_.resize(position_ + n);
    }
    if (n) std::memcpy(data_.data() + position_, bytes, n);
    position_ += n;
}

void ByteBuffer::read(void* bytes, std::size_t n) {
    checkOpen();
    // The position never passes the size, so the subtraction cannot wrap, whereas position_ + n
    // could for a huge n. A failed read leaves the position where it was.
    if (data_.size() - position_ < n)
        throw std::out_of_range("Unable to read beyond the end of the stream.");
    if (n) std::memcpy(bytes, data_.data() + position_, n);
    position_ += n;
}

template <class T>
void ByteBuffer::writeLittle(T v) {
    std::uint8_t bytes[sizeof(T)];
    // Shifts work on the unsigned form, so negative values keep their bit pattern. The 16-bit
    // value 258 goes out as 02 01.
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = std::uint8_t(u >> (8 * i));
    write(bytes, sizeof bytes);
}

template <class T>
T ByteBuffer::readLittle() {
    std::uint8_t bytes[sizeof(T)];
    read(bytes, sizeof bytes);
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= std::make_unsigned_t<T>(bytes[i]) << (8 * i);
    return static_cast<T>(u);
}

void ByteBuffer::WriteByte(int v) {
    // Keeps the low 8 bits: 300 is stored as 44.
    writeLittle(static_cast<std::uint8_t>(v));
}

void ByteBuffer::WriteShort(int v) {
    // -1 is stored as FF FF, which ReadShort gives back as -1 and ReadUnsignedShort as 65535.
    writeLittle(static_cast<std::uint16_t>(v));
}

void ByteBuffer::WriteInt(std::int32_t v) {
    writeLittle(v);
}

void ByteBuffer::WriteLong(std::int64_t v) {
    writeLittle(v);
}

// Floating-point values go out with their bytes reversed: big-endian here.
void ByteBuffer::WriteFloat(float v) {
    // 1.0f has the bits 3F800000 and goes out as 3F 80 00 00.
    std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(bits >> (24 - 8 * i));
    write(bytes, 4);
}

void ByteBuffer::WriteDouble(double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = std::uint8_t(bits >> (56 - 8 * i));
    write(bytes, 8);
}

void ByteBuffer::WriteString(std::string_view v) {
    // Checked before the count is written, as a longer size would be cut to 16 bits and mislead
    // the reader.
    if (v.size() > 0xFFFF) throw std::length_error("string over 65535 bytes");
    checkOpen();
    WriteShort(static_cast<int>(v.size()));
    write(v.data(), v.size());
}

void ByteBuffer::WriteBytes(const Bytes& v) {
    checkOpen();
    WriteInt(static_cast<std::int32_t>(v.size()));
    write(v.data(), v.size());
}

std::uint8_t ByteBuffer::ReadByte() {
    return readLittle<std::uint8_t>();
}

std::int16_t ByteBuffer::ReadShort() {
    return readLittle<std::int16_t>();
}

std::uint16_t ByteBuffer::ReadUnsignedShort() {
    return readLittle<std::uint16_t>();
}

std::int32_t ByteBuffer::ReadInt() {
    return readLittle<std::int32_t>();
}

std::int64_t ByteBuffer::ReadLong() {
    return readLittle<std::int64_t>();
}

float ByteBuffer::ReadFloat() {
    std::uint8_t bytes[4];
    read(bytes, 4);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = bits << 8 | bytes[i];
    return std::bit_cast<float>(bits);
}

double ByteBuffer::ReadDouble() {
    std::uint8_t bytes[8];
    read(bytes, 8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | bytes[i];
    return std::bit_cast<double>(bits);
}

std::string ByteBuffer::ReadString() {
    std::size_t n = ReadUnsignedShort();
    std::string text(n, '\0');
    read(text.data(), n);
    return text;
}

ByteBuffer::Bytes ByteBuffer::ReadBytes() {
    std::int32_t n = ReadInt();
    // Without this test a negative count would turn into a huge size in the cast below.
    if (n < 0) throw std::out_of_range("negative byte count");
    Bytes bytes(static_cast<std::size_t>(n));
    read(bytes.data(), bytes.size());
    return bytes;
}

ByteBuffer::Bytes ByteBuffer::ToBytes() const {
    checkOpen();
    return data_;
}

void ByteBuffer::Flush() {
    // Writes go straight into data_, so there is nothing to push out.
    checkOpen();
}

void ByteBuffer::Close() {
    // The contents go too, so ToBytes must be called before Close; afterwards it throws. A second
    // Close changes nothing.
    closed_ = true;
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}

}  // namespace city
