#pragma once

#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "net/ByteBuffer.h"

namespace fuzz {

// Reads `ops` from `buffer` the way a script would, one call per op byte, and
// writes every value read into `echo`. Stops at the first read that raises
// and returns the bytes the successful reads consumed.
std::size_t scriptReads(city::ByteBuffer& buffer, const std::vector<std::uint8_t>& ops,
                        city::ByteBuffer& echo);

}  // namespace fuzz
