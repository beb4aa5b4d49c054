#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

// The three header packets of an Ogg Vorbis stream, read before the decoder
// sees them. The decoder sizes its buffers from the counts they hold (comments,
// codebook entries, lookup values) before it reads what they count, so a few
// bytes claiming billions cost gigabytes; every count must fit in the bytes
// the header has left, and codebooks keep within libvorbis's own bound
// (bits of dimensions plus bits of entries at most 24).
class VorbisHeaders {
public:
    // Empty when the headers are whole and their counts fit, else the reason.
    static std::string problem(std::span<const uint8_t> stream);
};

}  // namespace engine
