#pragma once

#include "engine/assets/AssetStore.h"
#include "engine/assets/Image.h"

#include <array>
#include <atomic>
#include <span>

namespace engine {

// An RGBA8 picture with readable pixels, rows top to bottom.
class Texture : public Asset {
public:
    using Pixel = std::array<uint8_t, 4>;
    // The longest side the rasteriser draws into (and the screen may have).
    static constexpr int kMaxSide = 16384;

    // Transparent black of the given size; std::invalid_argument past kMaxSide.
    Texture(int width, int height, std::string name = {});
    explicit Texture(Image image, std::string name = {});

    // New textures owned by the asset store (freed when destroyed).
    static Ref<Texture> create(int width, int height, std::string name = {});
    static Ref<Texture> create(Image image, std::string name = {});
    // Decodes PNG or JPEG bytes; none (with a logged error) when they do not decode.
    static Ref<Texture> fromBytes(std::span<const uint8_t> bytes, std::string name = {});

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const PixelBuffer& pixels() const { return image_.pixels; }
    // For code that draws into the texture (render targets, read-back).
    PixelBuffer& pixelsForWriting() {
        alphaKnown_.store(false, std::memory_order_relaxed);
        return image_.pixels;
    }
    const Image& image() const { return image_; }
    // Transparent black outside the texture.
    Pixel pixel(int x, int y) const;

    // What the alpha of all texels allows: a draw of an opaque texture hides
    // what is under it, one of a cut-out texture (every texel fully on or off)
    // gives the same picture when repeated in place.
    enum class Alpha : uint8_t { Opaque, Cutout, Blended };
    static constexpr size_t kMaxAlphaLook = 512 * 512;
    // Looked at once after each change of the pixels; Blended past
    // kMaxAlphaLook texels, which are not looked at.
    Alpha alpha() const;
    void setPixel(int x, int y, Pixel value);

    // Replaces size and pixels with the decoded bytes; false (content kept) when
    // they do not decode.
    bool loadImage(std::span<const uint8_t> bytes);
    std::vector<uint8_t> encodeToPng() const { return image_.encodePng(); }

protected:
    void teardown() override;

private:
    Image image_;
    mutable Alpha alpha_ = Alpha::Blended;
    mutable std::atomic<bool> alphaKnown_{false};
};

}  // namespace engine
