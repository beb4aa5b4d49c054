// A UI screen of 300 elements (170 images, 100 loaders and 30 text fields in
// 30 groups of ten) at 1920x1080: hit-tested 1,000 times per frame and drawn,
// beside SDL2's software renderer drawing the same quads onto a software
// surface, the texts as textures rasterised beforehand (the UI's own
// rasterised texts, so the pictures can be compared).
// Both draw over what the frame holds (the cameras' image, cleared once), so
// only the quads are timed. Before timing, one frame of each is drawn on the
// cleared image and the pictures compared.
//
// BM_GuiHitTest reports one query per iteration (its time is ns per query);
// the frame ratio compares a whole UI frame (1,000 hit tests and the
// drawing) on one thread and on the render threads against SDL2's drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DiscPicture.h"
#include "DiscTexture.h"
#include "PictureDifference.h"
#include "RatioReporter.h"
#include "engine/assets/AssetStore.h"
#include "engine/gui/Image.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Stage.h"
#include "engine/gui/StagePainter.h"
#include "engine/gui/TextField.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Runtime.h"

#if CITY_WITH_SDL
#include "SdlCanvas.h"
#include "SdlFrames.h"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGroups = 30;
constexpr int kPerGroup = 10;
constexpr int kSize = 64;
constexpr int kQueries = 1000;
constexpr uint8_t kBackground[4] = {49, 77, 121, 255};
// Both blend source over destination; rounding differs by a level or two
// where translucent rims overlap, a misplaced quad by tens of levels.
constexpr int kLargestDifference = 12;
constexpr double kMeanDifference = 2.0;

struct Layout {
    std::vector<glm::vec2> groups;   // top-left corners on the stage
    std::vector<glm::ivec2> quads;   // every element's top-left corner on the stage
    std::vector<glm::vec2> queries;  // stage points
};

const Layout& layout() {
    static const Layout made = [] {
        Layout l;
        std::mt19937 random(11);
        std::uniform_int_distribution<int> gx(0, kWidth - 5 * 48 - kSize);
        std::uniform_int_distribution<int> gy(0, kHeight - 2 * 56 - kSize);
        for (int g = 0; g < kGroups; ++g) {
            const glm::vec2 at(gx(random), gy(random));
            l.groups.push_back(at);
            for (int i = 0; i < kPerGroup; ++i)
                l.quads.push_back(glm::ivec2(at) + glm::ivec2((i % 5) * 48, (i / 5) * 56));
        }
        std::uniform_real_distribution<float> qx(0, kWidth), qy(0, kHeight);
        for (int q = 0; q < kQueries; ++q)
            l.queries.emplace_back(qx(random), qy(random));
        return l;
    }();
    return made;
}

glm::ivec2 childOffset(int i) {
    return {(i % 5) * 48, (i / 5) * 56};
}

// The last element of each group is a text field.
constexpr int kTextChild = kPerGroup - 1;

std::string groupText(int g) {
    static const char* const words[] = {"Item", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
                                        "\xE4\xBD\xA0\xE5\xA5\xBD"};
    return std::string(words[g % 3]) + " " + std::to_string(g);
}

// The UI screen on a stage; every third element of a group is a loader whose
// URL the game's hook answers with the shared disc.
class GuiScene {
public:
    explicit GuiScene(int threads) {
        runtime_.display().setSize(kWidth, kHeight);
        render_ = std::make_unique<engine::RenderSystem>(runtime_);
        if (threads > 0) render_->setRenderThreads(threads);
        stage_ = std::make_unique<engine::gui::Stage>(runtime_);
        auto texture = benchsupport::discTexture(kSize);
        auto shared = engine::gui::Loader::wrapExternal(texture);
        engine::gui::Loader::setExternalLoad(
            [shared](engine::gui::Loader& l, const std::string& url) {
                l.setExternal(url, shared);
            });
        for (int g = 0; g < kGroups; ++g) {
            auto& group = engine::gui::Stage::create<engine::gui::Group>();
            group.setPosition(layout().groups[g]);
            group.setSize({5 * 48 + kSize, 56 + kSize});
            stage_->addChild(group);
            for (int i = 0; i < kPerGroup; ++i) {
                engine::gui::Element* e;
                if (i == kTextChild) {
                    auto& text = group.addNew<engine::gui::TextField>();
                    text.setText(groupText(g));
                    text.setFontSize(18);
                    text.setColor({1, 1, 0.8f, 1});
                    texts_.push_back(&text);
                    e = &text;
                } else if (i % 3 == 2) {
                    auto& loader = group.addNew<engine::gui::Loader>();
                    loader.setUrl("https://example.invalid/disc.png");
                    e = &loader;
                } else {
                    auto& img = group.addNew<engine::gui::Image>();
                    img.setTexture(texture);
                    e = &img;
                }
                e->setPosition(glm::vec2(childOffset(i)));
                e->setSize({kSize, kSize});
            }
        }
        target_ = engine::RenderTarget::create(kWidth, kHeight, 0);
        clear();
    }
    ~GuiScene() {
        stage_.reset();
        engine::gui::Loader::setExternalLoad(nullptr);
        runtime_.scene().clear();
        render_.reset();
        engine::AssetStore::instance().clear();
    }
    int threads() { return render_->workers().threads(); }
    // The texts' pixels as the UI draws them (after a first paint).
    std::vector<const engine::Texture*> textPictures() const {
        std::vector<const engine::Texture*> out;
        for (auto* t : texts_)
            out.push_back(t->texture());
        return out;
    }
    engine::gui::Stage& stage() { return *stage_; }
    const engine::gui::Element* query(glm::vec2 point) { return &stage_->hitTest(point); }
    void draw() { stage_->painter().paint(*stage_, *target_, &render_->workers()); }
    void drawOneThread() { stage_->painter().paint(*stage_, *target_, nullptr); }
    const uint8_t* row(int y) { return target_->pixels().data() + size_t(y) * kWidth * 4; }

private:
    void clear() {
        auto& px = target_->pixelsForWriting();
        uint32_t word;
        std::memcpy(&word, kBackground, 4);
        auto* words = reinterpret_cast<uint32_t*>(px.data());
        std::fill(words, words + px.size() / 4, word);
    }

    engine::Runtime runtime_;
    std::unique_ptr<engine::RenderSystem> render_;
    std::unique_ptr<engine::gui::Stage> stage_;
    engine::Ref<engine::RenderTarget> target_;
    std::vector<engine::gui::TextField*> texts_;
};

void BM_GuiHitTest(benchmark::State& state) {
    GuiScene scene(1);
    const auto& queries = layout().queries;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.query(queries[next]));
        next = next + 1 == queries.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_GuiHitTest)->Unit(benchmark::kNanosecond);

// Argument: drawing threads (1, or 0 for the render system's default).
void BM_GuiFrame(benchmark::State& state) {
    const bool oneThread = state.range(0) == 1;
    GuiScene scene(oneThread ? 1 : 0);
    state.counters["threads"] = scene.threads();
    for (auto _ : state) {
        for (glm::vec2 q : layout().queries)
            benchmark::DoNotOptimize(scene.query(q));
        if (oneThread)
            scene.drawOneThread();
        else
            scene.draw();
        benchmark::DoNotOptimize(scene.row(0));
    }
}
BENCHMARK(BM_GuiFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#if CITY_WITH_SDL
class SdlScene {
public:
    SdlScene() : canvas_(kWidth, kHeight, benchsupport::discPixels(kSize), kSize) {
        rasteriseTexts();
        clear();
    }
    ~SdlScene() {
        for (SDL_Texture* t : texts_)
            SDL_DestroyTexture(t);
    }
    void clear() { canvas_.clear(kBackground[0], kBackground[1], kBackground[2]); }
    void draw() {
        const auto& quads = layout().quads;
        for (size_t k = 0; k < quads.size(); ++k) {
            const bool text = k % kPerGroup == kTextChild;
            SDL_Texture* shown = text ? texts_[k / kPerGroup] : canvas_.texture();
            if (shown) canvas_.copy(shown, quads[k].x, quads[k].y, kSize, kSize);
        }
        canvas_.present();
    }
    const uint8_t* row(int y) { return canvas_.row(y); }

private:
    // Each text once, before any frame: the UI's own pictures of them.
    void rasteriseTexts() {
        GuiScene gui(1);
        gui.drawOneThread();
        for (const engine::Texture* t : gui.textPictures()) {
            SDL_Texture* made = nullptr;
            if (t) {
                made = SDL_CreateTexture(canvas_.renderer(), SDL_PIXELFORMAT_RGBA32,
                                         SDL_TEXTUREACCESS_STATIC, t->width(), t->height());
                SDL_UpdateTexture(made, nullptr, t->pixels().data(), t->width() * 4);
                SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
            }
            texts_.push_back(made);
        }
    }

    benchsupport::SdlCanvas canvas_;
    std::vector<SDL_Texture*> texts_;
};

BENCHMARK(benchsupport::sdlFrames<SdlScene>)
    ->Name("BM_Sdl2SoftwareRenderer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame each way, colour channels compared pixel by pixel.
bool picturesAgree() {
    SdlScene sdl;
    sdl.draw();
    GuiScene gui(0);
    gui.draw();
    const auto difference = benchsupport::PictureDifference::between(
        kWidth, kHeight, [&](int y) { return gui.row(y); }, [&](int y) { return sdl.row(y); });
    const bool ok = difference.within(kLargestDifference, kMeanDifference);
    std::printf("UI picture against SDL2: largest channel difference %d, mean %.3f: %s\n",
                difference.largest, difference.mean, ok ? "the same picture" : "DIFFERENT");
    return ok;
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
        {{"UI frame 1 thread / SDL2 drawing, wall",
          {"BM_GuiFrame/1/real_time", Figure::Kind::RealTime},
          {"BM_Sdl2SoftwareRenderer/real_time", Figure::Kind::RealTime},
          1.0 / 3.0},
         {"UI frame render threads / SDL2 drawing, wall",
          {"BM_GuiFrame/0/real_time", Figure::Kind::RealTime},
          {"BM_Sdl2SoftwareRenderer/real_time", Figure::Kind::RealTime},
          1.0 / 3.0}});
}
