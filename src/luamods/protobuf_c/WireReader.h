#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "luamods/protobuf_c/Field.h"

namespace city::luamods::pbc {

// Bounds-checked reader over one message's bytes. Every read fails rather
// than run past the end.
class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : begin_(data), p_(data), end_(data + size) {}
    explicit WireReader(std::string_view bytes)
        : WireReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    bool atEnd() const { return p_ == end_; }
    size_t offset() const { return static_cast<size_t>(p_ - begin_); }

    bool varint(uint64_t& value) {
        if (p_ != end_ && *p_ < 0x80) {
            value = *p_++;
            return true;
        }
        return slowVarint(value);
    }

    // A tag with a usable field number (1 .. 2^29-1).
    bool tag(int32_t& number, int& wire) {
        uint64_t t;
        if (!varint(t) || t > 0xFFFFFFFFu) return false;
        number = static_cast<int32_t>(t >> 3);
        wire = static_cast<int>(t & 7);
        return number > 0;
    }

    bool fixed32(uint32_t& value) { return fixed(value); }
    bool fixed64(uint64_t& value) { return fixed(value); }

    bool lengthDelimited(const uint8_t*& data, size_t& size) {
        uint64_t n;
        if (!varint(n) || n > static_cast<uint64_t>(end_ - p_)) return false;
        data = p_;
        size = static_cast<size_t>(n);
        p_ += size;
        return true;
    }

    // Skips one value of an unknown field, groups included (nested up to a bound).
    bool skip(int wire, int32_t number);

private:
    template <typename T>
    bool fixed(T& value) {
        if (static_cast<size_t>(end_ - p_) < sizeof(T)) return false;
        std::memcpy(&value, p_, sizeof(T));  // little-endian hosts only
        p_ += sizeof(T);
        return true;
    }
    bool slowVarint(uint64_t& value);

    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace city::luamods::pbc
