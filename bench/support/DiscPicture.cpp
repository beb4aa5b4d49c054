/*
 * Computes every pixel of a soft disc straight from its position.
 */
#include "DiscPicture.h"

#include <algorithm>
#include <cmath>

namespace benchsupport {

std::vector<std::uint8_t> discPixels(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - half, dy = y + 0.5f - half;
            const float d = std::sqrt(dx * dx + dy * dy) / half;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            // Up to size 64 this fits a byte, 64 + 63 * 3 = 253; larger sizes wrap.
            p[0] = std::uint8_t(64 + x * 3);
            p[1] = std::uint8_t(64 + y * 3);
            p[2] = 200;
            // Fades linearly from half the radius outwards: d = 0.75 gives 127.
            p[3] = std::uint8_t(std::clamp((1.0f - d) * 2.0f, 0.0f, 1.0f) * 255);
        }
    }
    return rgba;
}

}  // namespace benchsupport
