#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The 0-packing that shrinks sproto messages: each 8-byte word becomes a bitmap of its non-zero
// bytes followed by those bytes; runs of dense words are copied verbatim behind `FF n`.
namespace city::luamods::sproto::zeropack {

// Upper bound of pack()'s output for `size` input bytes.
size_t packBound(size_t size);

// Writes the packed form of `in` (zero-padded to whole words) to `out`; returns its length.
size_t pack(const uint8_t* in, size_t size, uint8_t* out);

// Length unpack() will produce, or nothing when the stream is truncated.
std::optional<size_t> unpackedSize(const uint8_t* in, size_t size);

// Expands a stream that unpackedSize() accepted; `out` holds unpackedSize() bytes.
void unpack(const uint8_t* in, size_t size, uint8_t* out);

}  // namespace city::luamods::sproto::zeropack
