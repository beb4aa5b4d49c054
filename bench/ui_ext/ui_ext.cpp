// The scratch-off drag: a brush stroke of 100 stamps into a 1024 x 1024
// mask and the count of the wiped share, through the scratch card itself,
// next to the same stamps alpha-blended by a plain loop over a pixel array
// and counted the same way.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "engine/assets/Texture.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Stage.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "ui/ExDrawImage.h"

namespace {

constexpr int kSize = 1024;
constexpr int kStamps = 100;
// The built-in brush's reach: 0.05 of the mask's height.
constexpr float kRadius = 0.05f * kSize;

// Stamp centres along a diagonal stroke, in mask pixels.
std::vector<glm::vec2> strokePoints() {
    std::vector<glm::vec2> points;
    for (int i = 0; i < kStamps; ++i) {
        // The half step puts t in the middle of each stamp's share, from 0.005 to 0.995. Centres
        // run from about (64.5, 103.6) to (959.5, 820.4), so a radius of 51.2 stays inside the
        // mask. Neighbours lie about 11.6 pixels apart and overlap heavily.
        const float t = (i + 0.5f) / kStamps;
        points.push_back({60.0f + t * (kSize - 120), 100.0f + t * (kSize - 300)});
    }
    return points;
}

engine::Ref<engine::Texture> picture() {
    auto texture = engine::Texture::create(kSize, kSize);
    auto& pixels = texture->pixelsForWriting();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 180;
        // i / 4 is the pixel index and its remainder by kSize the column: columns 0 to 767 are
        // opaque and 768 to 1023 fully transparent, which gives the count pixels to leave out.
        pixels[i + 3] = (i / 4) % kSize < kSize * 3 / 4 ? 255 : 0;
    }
    return texture;
}

void BM_ScratchCardStroke(benchmark::State& state) {
    engine::log::setConsole(false);
    engine::Runtime runtime;
    runtime.display().setSize(kSize, kSize);
    engine::RenderSystem render(runtime);
    engine::gui::Stage stage(runtime);
    auto texture = picture();
    // The hook is static and captures the local texture by reference. It is set before setIconUrl
    // names the picture and must be cleared before this function returns.
    engine::gui::Loader::setExternalLoad([&](engine::gui::Loader& loader, const std::string& url) {
        loader.setExternal(url, engine::gui::Loader::wrapExternal(texture));
    });
    auto& card = engine::gui::Stage::create<city::ExDrawImage>();
    card.setSize({kSize, kSize});
    card.icon().setSize({kSize, kSize});
    card.setIconUrl("picture");
    stage.addChild(card);
    card.InitMark(0.9f, "", {});
    card.InitData();
    const auto points = strokePoints();
    float share = 0;
    // Nothing resets the card between passes, so later passes paint over an area that is already
    // wiped. The plain loop keeps its mask in the same way.
    for (auto _ : state) {
        for (glm::vec2 p : points)
            card.Paint(p);
        // Reading the share inside the loop puts the count into the measured time, as in the plain
        // loop.
        share = card.percent();
        benchmark::DoNotOptimize(share);
    }
    state.counters["share"] = share;
    card.dispose();
    engine::gui::Loader::setExternalLoad(nullptr);
}
// UseRealTime also appends "/real_time" to the reported name, which main relies on when it looks
// the run up.
BENCHMARK(BM_ScratchCardStroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainAlphaBlendStroke(benchmark::State& state) {
    // The stamp as an 8-bit alpha image, made once: the soft round brush.
    const int reach = static_cast<int>(std::ceil(kRadius));
    // With kRadius at 51.2 reach is 52 and side is 105; the odd side gives the stamp a centre
    // pixel.
    const int side = 2 * reach + 1;
    std::vector<uint8_t> stamp(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d =
                std::hypot(static_cast<float>(x - reach), static_cast<float>(y - reach));
            // Alpha is full up to half the radius (25.6) and falls along a smoothstep to 0 at
            // 51.2. Around distance 38.4, t is 0.5 and the stored alpha about 128.
            const float t = std::clamp((d - 0.5f * kRadius) / (0.5f * kRadius), 0.0f, 1.0f);
            stamp[y * side + x] = static_cast<uint8_t>((1.0f - t * t * (3 - 2 * t)) * 255 + 0.5f);
        }
    std::vector<uint8_t> mask(static_cast<size_t>(kSize) * kSize * 4, 0);
    auto texture = picture();
    const auto& pic = texture->pixels();
    std::vector<uint8_t> read(mask.size());
    const auto points = strokePoints();
    float share = 0;
    for (auto _ : state) {
        for (glm::vec2 p : points) {
            // Centres are cut to whole pixels, so one stamp image serves all positions: 64.52
            // becomes 64.
            const int cx = static_cast<int>(p.x), cy = static_cast<int>(p.y);
            for (int sy = 0; sy < side; ++sy) {
                const int y = cy - reach + sy;
                if (y < 0 || y >= kSize) continue;
                for (int sx = 0; sx < side; ++sx) {
                    const int x = cx - reach + sx;
                    if (x < 0 || x >= kSize) continue;
                    const unsigned a = stamp[sy * side + sx];
                    // Adding 127 before dividing by 255 rounds to the nearest value. With a = 128
                    // a channel goes from 0 to 128 and, under a second such stamp, to 192; with a
                    // = 0 it stays as it was.
                    uint8_t* d = &mask[(static_cast<size_t>(y) * kSize + x) * 4];
                    // White over the mask by the stamp's alpha.
                    for (int k = 0; k < 4; ++k)
                        d[k] = static_cast<uint8_t>((255 * a + d[k] * (255 - a) + 127) / 255);
                }
            }
        }
        // The count reads this copy, so each pass also pays for moving the 4 MiB mask.
        std::copy(mask.begin(), mask.end(), read.begin());
        int64_t all = 0, count = 0;
        for (size_t i = 0; i < read.size(); i += 4) {
            all += pic[i + 3] > 0;
            // A pixel counts as wiped as soon as its red channel is not 0, however faint the
            // stamp. Transparent picture pixels are left out of both sums, so all is 768 * 1024 =
            // 786432.
            count += (read[i] != 0) & (pic[i + 3] > 0);
        }
        share = static_cast<float>(static_cast<double>(count) / all);
        benchmark::DoNotOptimize(share);
    }
    state.counters["share"] = share;
}
BENCHMARK(BM_PlainAlphaBlendStroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    // The run names must match the registered benchmarks including the "/real_time" suffix. The
    // last value is the limit for the ratio of the two times.
    return benchsupport::runWithRatios(
        argc, argv,
        {{"scratch-off stroke / plain alpha-blend loop, wall",
          {"BM_ScratchCardStroke/real_time", Figure::Kind::RealTime},
          {"BM_PlainAlphaBlendStroke/real_time", Figure::Kind::RealTime},
          1.5}});
}
