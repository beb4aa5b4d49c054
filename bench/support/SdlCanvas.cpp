/*
 * Sets up a software renderer on an in-memory surface, so drawn frames can be read back through
 * row().
 */
#include "SdlCanvas.h"

#include <utility>

namespace benchsupport {

SdlCanvas::SdlCanvas(int width, int height, std::vector<std::uint8_t> rgba, int size)
    : pixels_(std::move(rgba)) {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    renderer_ = SDL_CreateSoftwareRenderer(target_);
    // This surface points into pixels_ rather than copying it, so the vector must stay alive and
    // unresized while the surface exists.
    picture_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), size, size, 32, size * 4,
                                                  SDL_PIXELFORMAT_RGBA32);
    texture_ = SDL_CreateTextureFromSurface(renderer_, picture_);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
}

SdlCanvas::~SdlCanvas() {
    // The texture goes before its renderer, and the renderer before the surface it draws on.
    SDL_DestroyTexture(texture_);
    SDL_FreeSurface(picture_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(target_);
}

void SdlCanvas::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
    SDL_RenderClear(renderer_);
}

void SdlCanvas::copy(SDL_Texture* texture, int x, int y, int width, int height) {
    const SDL_Rect dst{x, y, width, height};
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
}

const std::uint8_t* SdlCanvas::row(int y) const {
    // Rows are stepped by pitch, in bytes, since SDL may pad them beyond width * 4.
    return static_cast<const std::uint8_t*>(target_->pixels) +
           static_cast<std::size_t>(y) * target_->pitch;
}

}  // namespace benchsupport
