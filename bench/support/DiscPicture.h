#pragma once

#include <cstdint>
#include <vector>

namespace benchsupport {

// A soft disc of size x size RGBA pixels: opaque middle, a wide translucent
// rim, transparent corners, colours that vary across it.
std::vector<std::uint8_t> discPixels(int size);

}  // namespace benchsupport
