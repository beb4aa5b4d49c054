#pragma once

#include "engine/assets/PixelBuffer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Decoded RGBA8 pixels, rows top to bottom. Plain data so it can be made on
// a worker thread and handed to the main thread.
struct Image {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;  // width * height * 4 bytes

    // PNG or JPEG (anything stb reads); none with `error` set when it does not decode.
    static std::optional<Image> decode(std::span<const uint8_t> bytes,
                                       std::string* error = nullptr);
    // PNG bytes of the pixels; empty when the image is empty.
    std::vector<uint8_t> encodePng() const;
};

}  // namespace engine
