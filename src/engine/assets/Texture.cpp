/*
 * Keeps an RGBA8 picture in memory, reads and writes its texels, and sorts it by alpha into
 * opaque, cut-out or blended. The factories hand new textures to the asset store, decoding first
 * when given encoded bytes. The alpha verdict is worked out on demand and cached: alpha_ counts
 * only while alphaKnown_ is set, so code that changes pixels must clear that flag.
 */
#include "engine/assets/Texture.h"

#include "engine/scene/Log.h"

#include <stdexcept>
#include <string>

namespace engine {

Texture::Texture(int width, int height, std::string name) : Asset(std::move(name)) {
    if (width > kMaxSide || height > kMaxSide) {
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " exceeds " +
                                    std::to_string(kMaxSide) + " pixels a side");
    }
    image_.width = std::max(0, width);
    image_.height = std::max(0, height);
    // Four bytes a texel, multiplied as size_t: the largest size, 16384 by 16384, takes 1 GiB. A
    // negative side has become 0 by now and gives an empty buffer.
    image_.pixels = PixelBuffer(static_cast<size_t>(image_.width) * image_.height * 4);
}

Texture::Texture(Image image, std::string name)
    : Asset(std::move(name)), image_(std::move(image)) {}

Ref<Texture> Texture::create(int width, int height, std::string name) {
    return AssetStore::instance().adopt(std::make_unique<Texture>(width, height, std::move(name)));
}

Ref<Texture> Texture::create(Image image, std::string name) {
    return AssetStore::instance().adopt(
        std::make_unique<Texture>(std::move(image), std::move(name)));
}

Ref<Texture> Texture::fromBytes(std::span<const uint8_t> bytes, std::string name) {
    std::string error;
    auto image = Image::decode(bytes, &error);
    if (!image) {
        log::error("Texture: image data does not decode: {}", error);
        return nullptr;
    }
    return create(std::move(*image), std::move(name));
}

Texture::Pixel Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return {0, 0, 0, 0};
    // Rows lie end to end without padding: in a texture 10 wide, texel (3, 2) starts at byte (2 *
    // 10 + 3) * 4 = 92.
    const uint8_t* p = &image_.pixels[(static_cast<size_t>(y) * width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Texture::Alpha Texture::alpha() const {
    if (alphaKnown_.load(std::memory_order_relaxed)) return alpha_;
    const size_t texels = image_.pixels.size() / 4;
    // Big images are mostly drawn into again and again (render targets):
    // looking at every texel after each change would cost more than it saves.
    if (texels > kMaxAlphaLook) {
        alpha_ = Alpha::Blended;
        alphaKnown_.store(true, std::memory_order_relaxed);
        return alpha_;
    }
    const uint8_t* p = image_.pixels.data();
    // Nothing is drawn from an empty texture; it claims nothing either.
    bool opaque = texels > 0;
    // One partly transparent texel settles the answer and ends the search, while a fully
    // transparent one merely rules out Opaque. Alphas 255, 0, 255 give Cutout; 255, 128 give
    // Blended at the second texel.
    for (size_t i = 0; i < texels; ++i) {
        const uint8_t a = p[i * 4 + 3];
        if (a == 255) continue;
        if (a != 0) {
            alpha_ = Alpha::Blended;
            alphaKnown_.store(true, std::memory_order_relaxed);
            return alpha_;
        }
        opaque = false;
    }
    alpha_ = opaque ? Alpha::Opaque : texels > 0 ? Alpha::Cutout : Alpha::Blended;
    alphaKnown_.store(true, std::memory_order_relaxed);
    return alpha_;
}

void Texture::setPixel(int x, int y, Pixel value) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    alphaKnown_.store(false, std::memory_order_relaxed);
    uint8_t* p = &image_.pixels[(static_cast<size_t>(y) * width() + x) * 4];
    std::copy(value.begin(), value.end(), p);
}

bool Texture::loadImage(std::span<const uint8_t> bytes) {
    std::string error;
    auto image = Image::decode(bytes, &error);
    // The bytes were decoded into a local image, so a failure leaves the current picture and its
    // alpha verdict untouched.
    if (!image) {
        log::error("Texture '{}': image data does not decode: {}", name(), error);
        return false;
    }
    image_ = std::move(*image);
    alphaKnown_.store(false, std::memory_order_relaxed);
    return true;
}

void Texture::teardown() {
    image_ = Image();
    alphaKnown_.store(false, std::memory_order_relaxed);
    Asset::teardown();
}

}  // namespace engine
