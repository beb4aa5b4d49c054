#pragma once

#include <cstddef>
#include <cstdint>

#include "net/EventArgs.h"

namespace Mina {

// gzip streams for server payloads.
class Gzip {
public:
    // Throws std::runtime_error when zlib refuses.
    static Bytes compress(const std::uint8_t* data, std::size_t n);
    // Inflates straight into the output, which grows only as bytes come out,
    // until the stream ends or yields nothing more. Throws
    // std::runtime_error on corrupt data and FrameError when the output would
    // pass `maxOutput` bytes.
    static Bytes decompress(const std::uint8_t* data, std::size_t n, std::size_t maxOutput);
};

}  // namespace Mina
