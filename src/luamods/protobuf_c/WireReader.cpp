/*
 * Handles the longer cases of wire reading: varints of more than one byte, and skipping fields the
 * schema does not know. Both advance the shared cursor and do not restore it on failure, so a
 * caller must stop after false.
 */
#include "luamods/protobuf_c/WireReader.h"

namespace city::luamods::pbc {

bool WireReader::slowVarint(uint64_t& value) {
    uint64_t result = 0;
    // Each byte adds seven bits, lowest first: AC 02 gives 0x2C + (2 << 7) = 300.
    for (int shift = 0; shift < 70; shift += 7) {
        if (p_ == end_) return false;
        uint8_t byte = *p_++;
        result |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            value = result;
            return true;
        }
    }
    return false;  // more than ten bytes
}

bool WireReader::skip(int wire, int32_t number) {
    constexpr int kMaxGroupDepth = 64;
    // Counts open groups. A plain value finishes in the first turn, while a group keeps reading
    // tags until its end brings the count back to zero. Counting instead of recursing keeps stack
    // use constant.
    int depth = 0;
    for (;;) {
        uint64_t v;
        uint32_t v32;
        const uint8_t* data;
        size_t size;
        switch (wire) {
            case kVarint:
                if (!varint(v)) return false;
                break;
            case kFixed64:
                if (!fixed64(v)) return false;
                break;
            case kFixed32:
                if (!fixed32(v32)) return false;
                break;
            case kLengthDelimited:
                if (!lengthDelimited(data, size)) return false;
                break;
            case kStartGroup:
                if (++depth > kMaxGroupDepth) return false;
                break;
            case kEndGroup:
                if (depth == 0) return false;
                --depth;
                break;
            default:
                return false;
        }
        if (depth == 0) return true;
        if (!tag(number, wire)) return false;
    }
}

}  // namespace city::luamods::pbc
