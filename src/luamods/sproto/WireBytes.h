#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian reads and writes shared by the schema reader, the codec and the tests' helpers.
namespace city::luamods::sproto {

inline uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t readU64(const uint8_t* p) {
    return uint64_t(readU32(p)) | (uint64_t(readU32(p + 4)) << 32);
}

inline void writeU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline void writeU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Largest value a header entry can carry inline: entry = (v + 1) * 2 must stay below 0x10000.
inline constexpr int64_t kMaxInlineValue = 0x7FFE;

}  // namespace city::luamods::sproto
