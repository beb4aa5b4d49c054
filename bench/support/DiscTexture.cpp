/*
 * Copies the computed disc into an engine image, which is then moved into a new texture.
 */
#include "DiscTexture.h"

#include <algorithm>
#include <utility>

#include "DiscPicture.h"
#include "engine/assets/Image.h"

namespace benchsupport {

engine::Ref<engine::Texture> discTexture(int size) {
    engine::Image image;
    image.width = image.height = size;
    const auto pixels = discPixels(size);
    // Sized up front, because std::copy does not grow its target.
    image.pixels = engine::PixelBuffer(pixels.size());
    std::copy(pixels.begin(), pixels.end(), image.pixels.begin());
    return engine::Texture::create(std::move(image));
}

}  // namespace benchsupport
