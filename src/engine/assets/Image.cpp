#include "engine/assets/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine {
namespace {

uint32_t readBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The PNG decoder grows its buffer to a chunk's stated length before reading
// the chunk, so a few bytes claiming a 1.6 GB chunk cost 1.6 GB. Every chunk
// must fit in what the data holds; empty when they do, else the reason.
std::string pngChunkThatDoesNotFit(std::span<const uint8_t> bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return {};
    for (size_t at = 8; bytes.size() - at >= 8;) {
        const uint64_t length = readBE32(bytes.data() + at);
        const size_t remaining = bytes.size() - at - 8;
        if (length > remaining) {
            return "a PNG chunk of " + std::to_string(length) + " bytes where " +
                   std::to_string(remaining) + " remain";
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) break;
        at += 8 + length + std::min<size_t>(4, remaining - length);  // data and checksum
    }
    return {};
}

// Pictures come as PNG or JPEG; the decoder's other formats (PNM, PSD, HDR,
// GIF, ...) are refused before it reads them, as nothing here makes them.
bool isPngOrJpeg(std::span<const uint8_t> bytes) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
    return (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) ||
           (bytes.size() >= 3 && std::memcmp(bytes.data(), kJpeg, 3) == 0);
}

}  // namespace

std::optional<Image> Image::decode(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (error) *error = "empty or oversized image data";
        return std::nullopt;
    }
    if (!isPngOrJpeg(bytes)) {
        if (error) *error = "unknown image type";
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    // No format packs more pixels per byte than PNG can (deflate's 1032 to 1
    // on one bit a pixel, spread to four bytes), so a header naming a larger
    // picture than its data could hold is refused before a buffer is sized from it.
    constexpr uint64_t kMaxOutputPerByte = 1032 * 32;
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels) &&
        uint64_t(width) * uint64_t(height) * 4 > uint64_t(bytes.size()) * kMaxOutputPerByte) {
        if (error) {
            *error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                     " cannot come from " + std::to_string(bytes.size()) + " bytes";
        }
        return std::nullopt;
    }
    if (std::string reason = pngChunkThatDoesNotFit(bytes); !reason.empty()) {
        if (error) *error = reason;
        return std::nullopt;
    }
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        if (error) *error = reason && *reason ? reason : "image data does not decode";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0) {
        stbi_image_free(data);
        if (error) *error = "a picture without pixels";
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
