#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/FrameStream.h"

namespace Mina {

// Big-endian field access for the game server's frame headers.
// One unaligned load and a byte swap each.
static_assert(std::endian::native == std::endian::little,
              "header reads assume a little-endian host");
inline std::uint16_t readBE16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap16(v);
}
inline std::uint32_t readBE32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap32(v);
}
inline void writeBE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
inline void writeBE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (24 - 8 * i));
}
inline void writeBE64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (56 - 8 * i));
}

// The 12-byte header of a frame from the server:
// length (i32), flag (u8, ignored), compressed (u8), event type (i16), call id (i32).
struct ServerFrame {
    static constexpr std::size_t kHeaderSize = 12;
    // Larger frames are refused rather than buffered on the peer's word.
    static constexpr std::int64_t kMaxPayload = 64ll << 20;

    static std::size_t payloadLength(const std::uint8_t* header) {
        std::uint32_t raw = readBE32(header);
        // A negative length reads as above the bound here.
        if (raw > std::uint32_t(kMaxPayload)) refuseLength(static_cast<std::int32_t>(raw));
        return raw;
    }
    [[noreturn]] static void refuseLength(std::int32_t length);
    static bool compressed(const std::uint8_t* header) { return header[5] != 0; }
    static std::int16_t eventType(const std::uint8_t* header) {
        return static_cast<std::int16_t>(readBE16(header + 6));
    }
    static std::int32_t callId(const std::uint8_t* header) {
        return static_cast<std::int32_t>(readBE32(header + 8));
    }
};

using ServerFrameStream = FrameStream<ServerFrame>;

}  // namespace Mina
