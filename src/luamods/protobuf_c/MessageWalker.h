#pragma once

#include <string>

#include "luamods/protobuf_c/MessageType.h"
#include "luamods/protobuf_c/WireReader.h"

namespace city::luamods::pbc {

// Elements of a packed varint run: every byte below 0x80 ends one.
inline size_t countVarints(const uint8_t* data, size_t size) {
    size_t n = 0;
    for (size_t i = 0; i < size; ++i)
        n += data[i] < 0x80;
    return n;
}

// Walks one message's fields in wire order and hands each known value to a
// sink: scalar(field, wireBits) for numbers, bytes(field, data, size) for
// strings, bytes and sub-messages. Packed runs arrive as single scalars,
// announced first by expect(field, count).
// Unknown fields are skipped; any malformed byte stops the walk with a reason.
template <typename Sink>
bool walkMessage(const MessageType& type, WireReader& reader, Sink& sink, std::string& error) {
    auto fail = [&](const char* what) {
        error = std::string(what) + " at offset " + std::to_string(reader.offset()) + " of " +
                type.name();
        return false;
    };
    while (!reader.atEnd()) {
        int32_t number;
        int wire;
        if (!reader.tag(number, wire)) return fail("invalid tag");
        const Field* field = type.byNumber(number);
        if (!field || (field->isMessage() && !field->message)) {
            if (!reader.skip(wire, number)) return fail("malformed unknown field");
            continue;
        }
        WireType expected = field->wireType();
        if (wire == expected) {
            uint64_t bits = 0;
            uint32_t bits32 = 0;
            const uint8_t* data;
            size_t size;
            switch (expected) {
                case kVarint:
                    if (!reader.varint(bits)) return fail("invalid varint");
                    break;
                case kFixed64:
                    if (!reader.fixed64(bits)) return fail("truncated fixed64");
                    break;
                case kFixed32:
                    if (!reader.fixed32(bits32)) return fail("truncated fixed32");
                    bits = bits32;
                    break;
                default:
                    if (!reader.lengthDelimited(data, size)) return fail("length past the end");
                    if (!sink.bytes(*field, data, size)) return false;
                    continue;
            }
            if (!sink.scalar(*field, bits)) return false;
        } else if (wire == kLengthDelimited && field->repeated() && expected != kLengthDelimited) {
            const uint8_t* data;
            size_t size;
            if (!reader.lengthDelimited(data, size)) return fail("length past the end");
            WireReader packed(data, size);
            sink.expect(*field, expected == kVarint    ? countVarints(data, size)
                                : expected == kFixed64 ? size / 8
                                                       : size / 4);
            while (!packed.atEnd()) {
                uint64_t bits = 0;
                uint32_t bits32 = 0;
                bool ok = expected == kVarint ? packed.varint(bits)
                          : expected == kFixed64
                              ? packed.fixed64(bits)
                              : (packed.fixed32(bits32) && (bits = bits32, true));
                if (!ok) return fail("malformed packed field");
                if (!sink.scalar(*field, bits)) return false;
            }
        } else {
            return fail(("wire type mismatch for field " + field->name).c_str());
        }
    }
    return true;
}

}  // namespace city::luamods::pbc
