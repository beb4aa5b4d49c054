// The demo's busiest screen headless at 1920x1080: the city map at night with
// 500 walkers and cars, its flags and effects, and the UI panel over it, one
// whole frame (scripts, traffic, UI, drawing) per iteration. Beside it the
// presentation benchmark's plain scene (alpha-blended 64x64 sprites under an
// orthographic camera) with as many sprites as the demo's frame draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CitySetup.h"
#include "RatioReporter.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/Sprite.h"
#include "engine/audio/AudioSystem.h"
#include "engine/gui/Stage.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "traffic/NpcController.h"
#include "traffic/NpcManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kNpcs = 500;
constexpr double kFrame = 1.0 / 60.0;
// The demo's timeline in game seconds: the map is dressed and the traffic on
// it, night has fallen and the NPCs have turned once (they show a look from
// their first turn on), and the sea map takes over from the city.
constexpr double kMapDressedAt = 3.2;
constexpr double kBusiestFrom = 4.8;
constexpr double kSeaAt = 7.4;
// The timed frames all fall between kBusiestFrom and kSeaAt.
constexpr int kTimedFrames = 140;

// The demo's walker and car routes (content/demo/lua/Main/Traffic.lua).
struct Route {
    const char* kind;
    double speed;
    const char* points;
    int count;
};
const Route kRoutes[] = {
    {"walker", 1.1,
     R"([{"x":9,"y":-3.5,"z":0},{"x":5,"y":-3.2,"z":0},{"x":1,"y":-3.5,"z":0},)"
     R"({"x":-3,"y":-3.2,"z":0},{"x":-7,"y":-3.5,"z":0},{"x":-9.5,"y":-3.2,"z":0}])",
     6},
    {"car", 2.4,
     R"([{"x":-10,"y":-4.7,"z":0},{"x":-6,"y":-4.3,"z":0},{"x":-2,"y":-4.7,"z":0},)"
     R"({"x":2,"y":-4.3,"z":0},{"x":6,"y":-4.7,"z":0},{"x":10,"y":-4.3,"z":0}])",
     6},
};

template <class T>
T* findComponent(const engine::Scene& scene) {
    T* found = nullptr;
    scene.forEach(
        [&found](engine::SceneObject& object) {
            found = object.getComponent<T>();
            return found == nullptr;
        },
        true);
    return found;
}

template <class T>
int countComponents(const engine::Scene& scene) {
    int count = 0;
    scene.forEach(
        [&count](engine::SceneObject& object) {
            count += int(object.getComponents<T>().size());
            return true;
        },
        true);
    return count;
}

// Sprites on active objects with a picture, as the frame draws them.
int countDrawnSprites(const engine::Scene& scene) {
    int count = 0;
    scene.forEach(
        [&count](engine::SceneObject& object) {
            for (auto* sprite : object.getComponents<engine::SpriteDrawable>())
                count += sprite->enabled() && sprite->sprite ? 1 : 0;
            return true;
        },
        false);
    return count;
}

// The built demo package played on the stepped clock as `cityclient run` plays it.
class DemoScreen {
public:
    DemoScreen() : data_(fs::temp_directory_path() / "cityclient-bench-demo") {
        engine::log::setConsole(false);
        runtime_.host().setPackageFolder(CITY_DEMO_PACKAGE);
        runtime_.host().setDataDirectory(data_);
        runtime_.display().setSize(kWidth, kHeight);
        render_ = std::make_unique<engine::RenderSystem>(runtime_);
        audio_ = std::make_unique<engine::AudioSystem>(runtime_, nullptr);
        stage_ = std::make_unique<engine::gui::Stage>(runtime_);
        services_ = city::app::prepareRun(runtime_, {});
        runtime_.scene().load(
            engine::SceneDocument::load(fs::path(CITY_DEMO_PACKAGE) / "scene.json"), "scene");
        stepUntil(kMapDressedAt);
        if (auto* npcs = findComponent<city::NpcManager>(runtime_.scene())) {
            for (int i = countComponents<city::NpcController>(runtime_.scene()); i < kNpcs; ++i) {
                const Route& route = kRoutes[i % 2];
                npcs->CreateNpc(route.kind, route.points, route.count, float(route.speed), 0);
            }
            npcs_ = countComponents<city::NpcController>(runtime_.scene());
        }
        render_->setRenderEveryFrame(true);
        stepUntil(kBusiestFrom);
        sprites_ = countDrawnSprites(runtime_.scene());
    }
    ~DemoScreen() {
        runtime_.quit();
        stage_.reset();
        services_.reset();
        runtime_.scene().clear();
        audio_.reset();
        render_.reset();
        engine::AssetStore::instance().clear();
        std::error_code error;
        fs::remove_all(data_, error);
    }

    void frame() { runtime_.step(kFrame); }
    double elapsed() { return runtime_.frameTime().elapsed(); }
    const uint8_t* pixels() { return render_->screen().pixels().data(); }
    int npcs() const { return npcs_; }
    int sprites() const { return sprites_; }

private:
    void stepUntil(double seconds) {
        while (runtime_.frameTime().elapsed() < seconds)
            runtime_.step(kFrame);
    }

    fs::path data_;
    engine::Runtime runtime_{nullptr};
    std::unique_ptr<engine::RenderSystem> render_;
    std::unique_ptr<engine::AudioSystem> audio_;
    std::unique_ptr<engine::gui::Stage> stage_;
    std::shared_ptr<void> services_;
    int npcs_ = 0;
    int sprites_ = 0;
};

std::optional<DemoScreen>& demo() {
    static std::optional<DemoScreen> screen;
    return screen;
}

void BM_DemoBusiestFrame(benchmark::State& state) {
    if (!demo()) demo().emplace();
    if (demo()->npcs() < kNpcs) {
        state.SkipWithError("the demo's traffic manager was not found or took too few NPCs");
        return;
    }
    if (demo()->elapsed() > kBusiestFrom + kFrame) {
        state.SkipWithError("the demo's city frames are timed once per run (no repetitions)");
        return;
    }
    for (auto _ : state) {
        demo()->frame();
        benchmark::DoNotOptimize(demo()->pixels());
    }
    if (demo()->elapsed() > kSeaAt) state.SkipWithError("the timed frames reached the sea map");
    state.counters["npcs"] = demo()->npcs();
    state.counters["sprites"] = demo()->sprites();
}
// A fixed count of frames: the demo's scripted timeline moves on with each.
BENCHMARK(BM_DemoBusiestFrame)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The presentation benchmark's scene: soft 64x64 discs at seeded positions.
class PlainScene {
public:
    explicit PlainScene(int sprites) {
        runtime_.display().setSize(kWidth, kHeight);
        render_ = std::make_unique<engine::RenderSystem>(runtime_);
        auto& object = engine::SceneObject::create("Camera");
        object.placement().setPosition({0, 0, -10});
        auto& camera = object.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        camera.setOrthographicSize(kHeight / 2.0f / engine::SpriteDrawable::kPixelsPerUnit);
        constexpr int kSize = 64;
        engine::Image image;
        image.width = image.height = kSize;
        image.pixels = engine::PixelBuffer(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
                const float d = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0f);
                uint8_t* p = &image.pixels[(y * kSize + x) * 4];
                p[0] = uint8_t(64 + x * 3);
                p[1] = uint8_t(64 + y * 3);
                p[2] = 200;
                p[3] = uint8_t(std::clamp((1.0f - d) * 2.0f, 0.0f, 1.0f) * 255);
            }
        auto sprite = engine::Sprite::create(engine::Texture::create(std::move(image)),
                                             {0, 0, kSize, kSize}, {0, 0});
        std::mt19937 random(7);
        std::uniform_int_distribution<int> x(-kSize / 2, kWidth - kSize / 2);
        std::uniform_int_distribution<int> y(-kSize / 2, kHeight - kSize / 2);
        const float ppu = engine::SpriteDrawable::kPixelsPerUnit;
        for (int i = 0; i < sprites; ++i) {
            auto& s = engine::SceneObject::create("sprite");
            s.placement().setPosition(
                {(x(random) - kWidth / 2.0f) / ppu, (kHeight / 2.0f - y(random)) / ppu, 0});
            s.addComponent<engine::SpriteDrawable>().sprite = sprite;
        }
    }
    ~PlainScene() {
        runtime_.scene().clear();
        render_.reset();
    }
    void draw() { render_->renderFrame(); }
    const uint8_t* pixels() { return render_->screen().pixels().data(); }

private:
    engine::Runtime runtime_;
    std::unique_ptr<engine::RenderSystem> render_;
};

// As many sprites as the demo's frame draws; registered after it, so it knows.
void BM_PlainSpritesOfTheSameCount(benchmark::State& state) {
    const int sprites = demo() ? demo()->sprites() : 0;
    if (sprites == 0) {
        state.SkipWithError("run with the demo's frame, which counts its sprites");
        return;
    }
    PlainScene scene(sprites);
    for (auto _ : state) {
        scene.draw();
        benchmark::DoNotOptimize(scene.pixels());
    }
    state.counters["sprites"] = sprites;
}
BENCHMARK(BM_PlainSpritesOfTheSameCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    const int status = benchsupport::runWithRatios(
        argc, argv,
        {{"demo's busiest frame / plain sprites of the same count, wall",
          {"BM_DemoBusiestFrame/iterations:140/real_time", Figure::Kind::RealTime},
          {"BM_PlainSpritesOfTheSameCount/real_time", Figure::Kind::RealTime},
          1.3}});
    // Before the statics it uses go.
    demo().reset();
    return status;
}
