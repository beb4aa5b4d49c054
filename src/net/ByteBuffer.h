#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace city {

// A byte buffer for scripts over one stream position shared by reads and
// writes. Integers are little-endian; floats and doubles big-endian; strings
// carry a 16-bit little-endian byte count, byte arrays a 32-bit one.
// Made empty it grows as it is written; made over bytes it keeps their size.
class ByteBuffer {
public:
    using Bytes = std::vector<std::uint8_t>;

    ByteBuffer() = default;
    explicit ByteBuffer(Bytes data);

    void WriteByte(int v);
    void WriteShort(int v);  // low 16 bits
    void WriteInt(std::int32_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteString(std::string_view v);
    void WriteBytes(const Bytes& v);
    void WriteBuffer(const Bytes& v) { WriteBytes(v); }

    std::uint8_t ReadByte();
    // Signed, as WriteShort takes it.
    std::int16_t ReadShort();
    // The same bytes unsigned: string counts and the transport's message codes.
    std::uint16_t ReadUnsignedShort();
    std::int32_t ReadInt();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    Bytes ReadBytes();
    Bytes ReadBuffer() { return ReadBytes(); }

    // Everything in the buffer, whatever the position.
    Bytes ToBytes() const;
    void Flush();
    void Close();
    bool isClosed() const { return closed_; }
    std::size_t position() const { return position_; }

private:
    void write(const void* bytes, std::size_t n);
    void read(void* bytes, std::size_t n);
    template <class T>
    void writeLittle(T v);
    template <class T>
    T readLittle();
    void checkOpen() const;

    Bytes data_;
    std::size_t position_ = 0;
    bool expandable_ = true;
    bool closed_ = false;
};

}  // namespace city
