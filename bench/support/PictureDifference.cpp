/*
 * Walks two pictures row by row through callbacks, gathering the largest and the mean channel
 * difference.
 */
#include "PictureDifference.h"

#include <algorithm>
#include <cstdlib>

namespace benchsupport {

PictureDifference PictureDifference::between(int width, int height, const Row& a, const Row& b) {
    PictureDifference out;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pa = a(y);
        // Both row pointers are in use together, so fetching b's row must leave a's valid.
        const std::uint8_t* pb = b(y);
        for (int i = 0; i < width * 4; i += 4) {
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int(pa[i + k]) - int(pb[i + k]));
                out.largest = std::max(out.largest, d);
                sum += d;
            }
        }
    }
    // Three channels count per pixel.
    out.mean = sum / (3.0 * width * height);
    return out;
}

}  // namespace benchsupport
