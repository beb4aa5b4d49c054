// One headless frame of 2,000 alpha-blended 64x64 sprites at 1920x1080,
// beside SDL2's software renderer drawing the same sprites onto a software
// surface. Before timing, one frame of each is drawn and the two pictures
// compared; the benchmarks run only when they agree.
//
// The headline ratio is the rasteriser on one thread against SDL2 (which
// draws on one), by CPU time; the threaded rasteriser is compared beside it
// by wall time, with the CPU time of all its threads as a counter.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "DiscPicture.h"
#include "DiscTexture.h"
#include "PictureDifference.h"
#include "RatioReporter.h"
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
#include "SdlCanvas.h"
#include "SdlFrames.h"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSprites = 2000;
constexpr int kSize = 64;
// How far the two pictures may differ. Both blend source over destination,
// but SDL2 rounds each blend down where the rasteriser rounds to nearest, and
// up to a dozen translucent rims overlap, so a channel may be a few levels
// off (at most 11 here, 1.7 on average); a misplaced sprite or a wrong blend
// shows as differences of tens of levels.
constexpr int kLargestDifference = 12;
constexpr double kMeanDifference = 2.0;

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

double processCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The sprites as scene objects under an orthographic camera that shows one
// texel per pixel; `threads` drawing threads (0: the render system's default).
class EngineScene {
public:
    explicit EngineScene(int threads) {
        runtime_.display().setSize(kWidth, kHeight);
        render_ = std::make_unique<engine::RenderSystem>(runtime_);
        if (threads > 0) render_->setRenderThreads(threads);
        auto& object = engine::SceneObject::create("Camera");
        object.placement().setPosition({0, 0, -10});
        auto& camera = object.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        camera.setOrthographicSize(kHeight / 2.0f / engine::SpriteDrawable::kPixelsPerUnit);
        camera.setBackgroundColor({49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 1.0f});
        auto texture = benchsupport::discTexture(kSize);
        // Pivot at the top-left corner, so an object's position is where SDL puts the rectangle.
        auto sprite = engine::Sprite::create(texture, {0, 0, kSize, kSize}, {0, 0});
        const float ppu = engine::SpriteDrawable::kPixelsPerUnit;
        for (auto [x, y] : positions()) {
            auto& s = engine::SceneObject::create("sprite");
            s.placement().setPosition({(x - kWidth / 2.0f) / ppu, (kHeight / 2.0f - y) / ppu, 0});
            s.addComponent<engine::SpriteDrawable>().sprite = sprite;
        }
    }
    ~EngineScene() {
        runtime_.scene().clear();
        render_.reset();
        engine::AssetStore::instance().clear();
    }
    int threads() { return render_->workers().threads(); }
    void draw() { render_->renderFrame(); }
    const uint8_t* pixels() { return render_->screen().pixels().data(); }

private:
    engine::Runtime runtime_;
    std::unique_ptr<engine::RenderSystem> render_;
};

void BM_EngineFrame(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    state.counters["threads"] = scene.threads();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        scene.draw();
        benchmark::DoNotOptimize(scene.pixels());
    }
    state.counters["all_threads_cpu_ms"] =
        (processCpuSeconds() - cpuBefore) * 1e3 / double(state.iterations());
}
// Argument: drawing threads (0: the render system's default, one per core).
BENCHMARK(BM_EngineFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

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
class SdlScene {
public:
    SdlScene()
        : canvas_(kWidth, kHeight, benchsupport::discPixels(kSize), kSize), places_(positions()) {}
    void draw() {
        canvas_.clear(49, 77, 121);
        for (auto [x, y] : places_)
            canvas_.copy(canvas_.texture(), x, y, kSize, kSize);
        canvas_.present();
    }
    const uint8_t* row(int y) const { return canvas_.row(y); }

private:
    benchsupport::SdlCanvas canvas_;
    std::vector<std::pair<int, int>> places_;
};

BENCHMARK(benchsupport::sdlFrames<SdlScene>)
    ->Name("BM_Sdl2SoftwareRenderer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Draws one frame each way (the engine on one thread and on its default
// threads) and compares the colour channels of every pixel. Alpha is left
// out: the screen's alpha is not shown, and SDL2 lets it fall short of 255.
bool picturesAgree() {
    SdlScene sdl;
    sdl.draw();
    bool agree = true;
    for (int threads : {1, 0}) {
        EngineScene engine(threads);
        engine.draw();
        const auto difference = benchsupport::PictureDifference::between(
            kWidth, kHeight,
            [&](int y) { return engine.pixels() + static_cast<size_t>(y) * kWidth * 4; },
            [&](int y) { return sdl.row(y); });
        const bool ok = difference.within(kLargestDifference, kMeanDifference);
        std::printf(
            "picture on %d thread(s) against SDL2: largest channel difference %d, "
            "mean %.2f: %s\n",
            engine.threads(), difference.largest, difference.mean,
            ok ? "the same picture" : "DIFFERENT");
        agree = agree && ok;
    }
    return agree;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if CITY_WITH_SDL
    bool (*const check)() = picturesAgree;
#else
    bool (*const check)() = nullptr;  // no second renderer to compare with
#endif
    using benchsupport::Figure;
    return benchsupport::runCheckedWithRatios(
        argc, argv, check, "the two renderers drew different pictures; not timing them",
        {{"engine 1 thread / SDL2, cpu",
          {"BM_EngineFrame/1/real_time", Figure::Kind::CpuTime},
          {"BM_Sdl2SoftwareRenderer/real_time", Figure::Kind::CpuTime}},
         {"engine default threads / SDL2, wall",
          {"BM_EngineFrame/0/real_time", Figure::Kind::RealTime},
          {"BM_Sdl2SoftwareRenderer/real_time", Figure::Kind::RealTime}}});
}
