/*
 * Collects encoded bytes in a string whose length is the capacity, while size_ counts the bytes
 * really written. The write methods get room from reserve(), store at the end and then advance
 * size_. For a length-prefixed part, call beginLength(), write the content and pass the mark to
 * endLength(), closing inner parts before outer ones.
 */
#pragma once
#include <google/protobuf/io/coded_stream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace city::luamods::pb {

// Growable output of the encoder. Length prefixes are written after their
// content: one byte is reserved and the content moved when it needs more.
class ByteBuffer {
public:
    using Coded = google::protobuf::io::CodedOutputStream;

    // Only the count is reset, so the storage is reused by the next message.
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    size_t capacity() const { return bytes_.size(); }
    void truncate(size_t size) { size_ = size; }
    std::string_view view() const { return {bytes_.data(), size_}; }

    void writeVarint(uint64_t value) {
        // A 64-bit value at 7 bits per byte takes at most 10 bytes.
        uint8_t* at = reserve(10);
        size_ = static_cast<size_t>(Coded::WriteVarint64ToArray(value, at) - data());
    }
    void writeFixed32(uint32_t value) {
        Coded::WriteLittleEndian32ToArray(value, reserve(4));
        size_ += 4;
    }
    void writeFixed64(uint64_t value) {
        Coded::WriteLittleEndian64ToArray(value, reserve(8));
        size_ += 8;
    }
    void writeBytes(const char* bytes, size_t length) {
        std::memcpy(reserve(length), bytes, length);
        size_ += length;
    }
    // Returns an offset rather than a pointer, because later writes may move the storage.
    size_t beginLength() {
        reserve(1);
        return size_++;
    }
    // For 300 bytes of content after mark 10, size_ is 311 and the prefix needs 2 bytes: the
    // content moves from 11 to 12, size_ becomes 312 and the length goes into bytes 10 and 11.
    // Content under 128 bytes fits the reserved byte and stays put.
    void endLength(size_t mark) {
        size_t length = size_ - mark - 1;
        size_t width = Coded::VarintSize64(length);
        if (width > 1) {
            reserve(width - 1);
            std::memmove(data() + mark + width, data() + mark + 1, length);
            size_ += width - 1;
        }
        Coded::WriteVarint64ToArray(length, data() + mark);
    }

private:
    uint8_t* data() { return reinterpret_cast<uint8_t*>(bytes_.data()); }
    // Makes room for n bytes without advancing size_. The pointer holds only until the next call
    // that grows the buffer.
    uint8_t* reserve(size_t n) {
        if (size_ + n > bytes_.size()) [[unlikely]]
            grow(n);
        return data() + size_;
    }
    void grow(size_t n) {
        // Lengths and offsets of the wire format are 32-bit signed.
        constexpr size_t kMaxSize = 0x7FFFFFFF;
        if (size_ + n > kMaxSize) throw std::length_error("message too large");
        // At least doubles, so many small writes cost few copies: an empty buffer asked for 10
        // bytes gets 74.
        bytes_.resize(std::min(kMaxSize, std::max(bytes_.size() * 2, size_ + n + 64)));
    }

    std::string bytes_;
    size_t size_ = 0;
};

}  // namespace city::luamods::pb
