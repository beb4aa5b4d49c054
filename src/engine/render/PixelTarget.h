#pragma once

#include <cstdint>
#include <vector>

#include "engine/assets/Texture.h"

namespace engine {

// Where the rasteriser writes: RGBA8 rows top to bottom, with an optional
// depth buffer of the same size (nearer is smaller).
struct PixelTarget {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    float* depth = nullptr;

    static PixelTarget of(Texture& texture, std::vector<float>* depth = nullptr) {
        PixelTarget target{texture.pixelsForWriting().data(), texture.width(), texture.height(),
                           nullptr};
        if (depth) {
            depth->resize(static_cast<size_t>(target.width) * target.height, 1.0f);
            target.depth = depth->data();
        }
        return target;
    }
    uint8_t* row(int y) const { return pixels + static_cast<size_t>(y) * width * 4; }
    bool empty() const { return !pixels || width <= 0 || height <= 0; }
};

}  // namespace engine
