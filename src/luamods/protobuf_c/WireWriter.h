#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "luamods/protobuf_c/Field.h"

namespace city::luamods::pbc {

// Appends protobuf wire data to a string.
class WireWriter {
public:
    explicit WireWriter(std::string& out) : out_(out) {}

    void varint(uint64_t value) {
        char buf[10];
        int n = 0;
        while (value >= 0x80) {
            buf[n++] = static_cast<char>(value | 0x80);
            value >>= 7;
        }
        buf[n++] = static_cast<char>(value);
        out_.append(buf, n);
    }
    void tag(int32_t number, WireType wire) { varint((static_cast<uint64_t>(number) << 3) | wire); }
    void fixed32(uint32_t value) { raw(&value, 4); }
    void fixed64(uint64_t value) { raw(&value, 8); }
    void bytes(std::string_view data) {
        varint(data.size());
        out_.append(data);
    }

    // One scalar of the field's type (no tag). Integers arrive as int64,
    // floats as double; the field decides the encoding.
    void integer(const Field& field, int64_t value);
    void real(const Field& field, double value);

private:
    void raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }

    std::string& out_;
};

}  // namespace city::luamods::pbc
