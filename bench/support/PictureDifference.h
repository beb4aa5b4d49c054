#pragma once

#include <cstdint>
#include <functional>

namespace benchsupport {

// How far two RGBA pictures of the same size differ in their colour
// channels. Alpha is left out: a screen's alpha is not shown.
struct PictureDifference {
    using Row = std::function<const std::uint8_t*(int y)>;

    int largest = 0;
    double mean = 0;

    static PictureDifference between(int width, int height, const Row& a, const Row& b);
    bool within(int largestAllowed, double meanAllowed) const {
        return largest <= largestAllowed && mean <= meanAllowed;
    }
};

}  // namespace benchsupport
