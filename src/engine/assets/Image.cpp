#include "engine/assets/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstring>

namespace engine {

std::optional<Image> Image::decode(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (error) *error = "empty or oversized image data";
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        if (error) *error = reason && *reason ? reason : "image data does not decode";
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    image.pixels = PixelBuffer::adopt(data, size, stbi_image_free);
    return image;
}

std::vector<uint8_t> Image::encodePng() const {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) {
        return out;
    }
    auto append = [](void* context, void* data, int size) {
        auto* target = static_cast<std::vector<uint8_t>*>(context);
        auto* begin = static_cast<uint8_t*>(data);
        target->insert(target->end(), begin, begin + size);
    };
    if (!stbi_write_png_to_func(append, &out, width, height, 4, pixels.data(), width * 4)) {
        out.clear();
    }
    return out;
}

}  // namespace engine
