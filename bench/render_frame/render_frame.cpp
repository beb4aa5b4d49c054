// One headless frame of 2,000 alpha-blended 64x64 sprites at 1920x1080,
// beside SDL2's software renderer drawing the same sprites onto a software
// surface. Reported as milliseconds per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/Sprite.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

#if CITY_WITH_SDL
#include <SDL.h>
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSprites = 2000;
constexpr int kSize = 64;

// A soft disc: opaque middle, a wide translucent rim, transparent corners.
std::vector<uint8_t> discPixels() {
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0f);
            const float a = std::clamp((1.0f - d) * 2.0f, 0.0f, 1.0f);
            uint8_t* p = &rgba[(y * kSize + x) * 4];
            p[0] = uint8_t(64 + x * 3);
            p[1] = uint8_t(64 + y * 3);
            p[2] = 200;
            p[3] = uint8_t(a * 255);
        }
    }
    return rgba;
}

// The same pixel positions (top-left corners) for both renderers.
std::vector<std::pair<int, int>> positions() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(-kSize / 2, kWidth - kSize / 2);
    std::uniform_int_distribution<int> y(-kSize / 2, kHeight - kSize / 2);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < kSprites; ++i)
        out.emplace_back(x(random), y(random));
    return out;
}

// Argument: drawing threads (0: the render system's default).
void BM_EngineFrame(benchmark::State& state) {
    engine::Runtime runtime;
    runtime.display().setSize(kWidth, kHeight);
    engine::RenderSystem render(runtime);
    if (state.range(0) > 0) render.setRenderThreads(static_cast<int>(state.range(0)));
    state.counters["threads"] = render.workers().threads();
    {
        auto& object = engine::SceneObject::create("Camera");
        object.placement().setPosition({0, 0, -10});
        auto& camera = object.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        // One world unit is 100 pixels, so sprites draw texel for pixel.
        camera.setOrthographicSize(kHeight / 2.0f / engine::SpriteDrawable::kPixelsPerUnit);
    }
    engine::Image image;
    image.width = image.height = kSize;
    const auto pixels = discPixels();
    image.pixels = engine::PixelBuffer(pixels.size());
    std::copy(pixels.begin(), pixels.end(), image.pixels.begin());
    auto texture = engine::Texture::create(std::move(image));
    auto sprite = engine::Sprite::create(texture, {0, 0, kSize, kSize}, {0, 0});
    const float ppu = engine::SpriteDrawable::kPixelsPerUnit;
    for (auto [x, y] : positions()) {
        auto& object = engine::SceneObject::create("sprite");
        object.placement().setPosition({(x - kWidth / 2.0f) / ppu, (kHeight / 2.0f - y) / ppu, 0});
        object.addComponent<engine::SpriteDrawable>().sprite = sprite;
    }
    for (auto _ : state) {
        render.renderFrame();
        benchmark::DoNotOptimize(render.screen().pixels().data());
    }
    runtime.scene().clear();
    engine::AssetStore::instance().clear();
}
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reduced-resolution camera's image (0.7 of the frame) scaled up to the frame.
void BM_BlitUpscale(benchmark::State& state) {
    engine::Runtime runtime;
    runtime.display().setSize(kWidth, kHeight);
    engine::RenderSystem render(runtime);
    auto small = engine::RenderTarget::create(kWidth * 7 / 10, kHeight * 7 / 10, 24);
    for (auto _ : state) {
        engine::Graphics::blit(*small, nullptr);
        benchmark::DoNotOptimize(render.screen().pixels().data());
    }
    engine::AssetStore::instance().clear();
}
BENCHMARK(BM_BlitUpscale)->Unit(benchmark::kMillisecond)->UseRealTime();

#if CITY_WITH_SDL
void BM_Sdl2SoftwareRenderer(benchmark::State& state) {
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    auto pixels = discPixels();
    SDL_Surface* disc = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32,
                                                           kSize * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, disc);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const auto places = positions();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 49, 77, 121, 255);
        SDL_RenderClear(renderer);
        for (auto [x, y] : places) {
            const SDL_Rect dst{x, y, kSize, kSize};
            SDL_RenderCopy(renderer, texture, nullptr, &dst);
        }
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(disc);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_Sdl2SoftwareRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
