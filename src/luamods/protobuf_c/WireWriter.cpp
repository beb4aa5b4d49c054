/*
 * Encodes one scalar as the field's type demands, whichever kind of number the caller has. integer
 * passes float and double fields to real, and real passes everything else to integer; each handles
 * what the other hands over, so they cannot loop.
 */
#include "luamods/protobuf_c/WireWriter.h"

#include "luamods/protobuf_c/Numbers.h"

namespace city::luamods::pbc {

void WireWriter::integer(const Field& field, int64_t value) {
    switch (field.type) {
        case FieldType::Int32:
        case FieldType::Enum:
            // Cuts to 32 bits, then sign-extends to 64, since protobuf writes a negative int32 as
            // a ten-byte varint. 2^32 + 5 becomes 5.
            varint(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value))));
            break;
        case FieldType::UInt32:
            // No sign extension here: -1 becomes 4294967295 and takes five bytes.
            varint(static_cast<uint32_t>(value));
            break;
        case FieldType::SInt32:
            // Zigzag keeps small negatives short: -1 maps to 1 and 1 maps to 2.
            varint(zigzag32(static_cast<int32_t>(value)));
            break;
        case FieldType::SInt64:
            varint(zigzag64(value));
            break;
        case FieldType::Bool:
            varint(value != 0 ? 1 : 0);
            break;
        case FieldType::Fixed32:
        case FieldType::SFixed32:
            fixed32(static_cast<uint32_t>(value));
            break;
        case FieldType::Fixed64:
        case FieldType::SFixed64:
            fixed64(static_cast<uint64_t>(value));
            break;
        case FieldType::Double:
        case FieldType::Float:
            real(field, static_cast<double>(value));
            break;
        default:
            // Int64 and UInt64 share this path because their 64-bit patterns are written alike.
            varint(static_cast<uint64_t>(value));
    }
}

void WireWriter::real(const Field& field, double value) {
    if (field.type == FieldType::Double) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        fixed64(bits);
    } else if (field.type == FieldType::Float) {
        float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        fixed32(bits);
    } else {
        integer(field, doubleToInt64(value));
    }
}

}  // namespace city::luamods::pbc
