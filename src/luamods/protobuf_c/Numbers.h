/*
 * Converts scalar values between their wire bits, a 64-bit integer and a double, following the
 * field's declared type. A scalar travels as a plain uint64 of wire bits and gets its meaning
 * here, when it is read as one form or the other. Defaults are first turned into the same kind of
 * bits, so decoding needs no second path for an absent field. The functions keep no state.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "luamods/protobuf_c/Field.h"

namespace city::luamods::pbc {

// Small magnitudes of either sign become small unsigned values: -1 gives 1, 1 gives 2, -2 gives 3.
// The shift is done unsigned so that a large v cannot overflow, and the 32-bit result widens with
// zero upper bits.
inline uint64_t zigzag32(int32_t v) {
    return static_cast<uint32_t>((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31));
}
inline uint64_t zigzag64(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Truncates toward zero; values past the int64 range (and NaN) saturate
// instead of being undefined behaviour.
inline int64_t doubleToInt64(double v) {
    if (std::isnan(v)) return 0;
    // As a double this constant rounds up to 2^63, the first value the cast below could not
    // represent, so the test has to be >=.
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Wire bits of one scalar, read as the field's type, widened to int64.
inline int64_t wireToInt64(const Field& field, uint64_t bits) {
    switch (field.type) {
        case FieldType::Int32:
        case FieldType::Enum:
        case FieldType::SFixed32:
            return static_cast<int32_t>(bits);
        case FieldType::UInt32:
        case FieldType::Fixed32:
            return static_cast<uint32_t>(bits);
        case FieldType::SInt32:
            // The bits are cut to 32 before decoding; 3 becomes 1 ^ -1 = -2.
            return static_cast<int32_t>(unzigzag(static_cast<uint32_t>(bits)));
        case FieldType::SInt64:
            return unzigzag(bits);
        case FieldType::Bool:
            return bits != 0;
        case FieldType::Double: {
            double d;
            std::memcpy(&d, &bits, 8);
            return doubleToInt64(d);
        }
        case FieldType::Float: {
            float f;
            uint32_t b = static_cast<uint32_t>(bits);
            std::memcpy(&f, &b, 4);
            return doubleToInt64(f);
        }
        default:
            return static_cast<int64_t>(bits);
    }
}

inline double wireToDouble(const Field& field, uint64_t bits) {
    if (field.type == FieldType::Double) {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    if (field.type == FieldType::Float) {
        float f;
        uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b, 4);
        return f;
    }
    int64_t v = wireToInt64(field, bits);
    // wireToInt64 returns values from 2^63 up as negatives; reading them as unsigned again
    // restores them, so all ones gives about 1.8e19 and not -1.
    if (field.type == FieldType::UInt64 || field.type == FieldType::Fixed64)
        return static_cast<double>(static_cast<uint64_t>(v));
    return static_cast<double>(v);
}

// A field's default as wire bits, so absent and present values share one path.
inline uint64_t defaultBits(const Field& field) {
    if (field.type == FieldType::Double) {
        uint64_t bits;
        std::memcpy(&bits, &field.defaultReal, 8);
        return bits;
    }
    if (field.type == FieldType::Float) {
        float f = static_cast<float>(field.defaultReal);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    switch (field.type) {
        case FieldType::SInt32:
            return zigzag32(static_cast<int32_t>(field.defaultInt));
        case FieldType::SInt64:
            return zigzag64(field.defaultInt);
        default:
            return static_cast<uint64_t>(field.defaultInt);
    }
}

}  // namespace city::luamods::pbc
