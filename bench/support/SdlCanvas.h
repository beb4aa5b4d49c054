#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace benchsupport {

// SDL2's software renderer drawing onto an RGBA surface, with one texture
// made from the given square RGBA picture and blended over what is there.
class SdlCanvas {
public:
    SdlCanvas(int width, int height, std::vector<std::uint8_t> rgba, int size);
    ~SdlCanvas();
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Texture* texture() const { return texture_; }
    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void copy(SDL_Texture* texture, int x, int y, int width, int height);
    void present() { SDL_RenderPresent(renderer_); }
    const std::uint8_t* row(int y) const;

private:
    std::vector<std::uint8_t> pixels_;
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* picture_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}  // namespace benchsupport
