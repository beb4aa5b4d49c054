// A city map of 45.06 x 39.02 units at 1920 x 1080 with 200 buildings and
// markers (sprites; the buildings with colliders), the map camera with its
// trigger box and a pan in progress on every frame. Three figures side by
// side: the frame without rendering (touch input, gestures, the map camera,
// physics and the map's components), the frame rendered at full
// resolution, and the frame rendered through the reduced-resolution path at
// half resolution. The frames are drawn on one thread (the headline ratios:
// the work itself) and on the render system's default threads (beside them:
// on a busy machine waking the threads costs as much as the smaller image
// saves). Before timing, one frame of each path is drawn from the same
// camera position and the two pictures must agree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "RatioReporter.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/gesture/GestureHub.h"
#include "engine/gesture/PanRecogniser.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenRunner.h"
#include "map/CameraForMap.h"
#include "map/CameraResolutionController.h"
#include "map/MapConfig.h"
#include "map/MapObj.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBuildings = 150;
constexpr int kMarkers = 50;
constexpr float kMapWidth = 45.06f;
constexpr float kMapHeight = 39.02f;
constexpr float kCameraSize = 8.0f;
// Pixels the finger moves per frame; it turns every kSweep frames.
constexpr float kStep = 6.0f;
constexpr int kSweep = 90;
// How far the two pictures may differ on average, per channel: the half
// resolution picture is the full one with its edges a pixel coarser.
constexpr double kMeanDifference = 6.0;

// A building image of `w` x `h` texels: a front, a roof, windows, and a
// soft transparent rim like a picture cut out of its background.
engine::Ref<engine::Sprite> building(int w, int h, glm::u8vec4 body, glm::u8vec4 roof) {
    auto texture = engine::Texture::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::u8vec4 c = y > h * 3 / 4 ? roof : body;
            if (y < h * 3 / 4 && (x / 6) % 2 == 1 && (y / 8) % 2 == 1) c = {230, 230, 160, 255};
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            c.a = static_cast<uint8_t>(std::min(255, edge * 40));
            texture->setPixel(x, y, {c.r, c.g, c.b, c.a});
        }
    return engine::Sprite::create(texture, {0, 0, float(w), float(h)}, {0.5f, 0.5f});
}

// The ground: a tile of grass and paths, one texel per few screen pixels.
engine::Ref<engine::Sprite> ground(int size) {
    auto texture = engine::Texture::create(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool path = x % 32 < 3 || y % 32 < 3;
            const uint8_t shade = static_cast<uint8_t>(140 + (x * 13 + y * 7) % 30);
            const glm::u8vec4 c =
                path ? glm::u8vec4{200, 190, 160, 255} : glm::u8vec4{80, shade, 70, 255};
            texture->setPixel(x, y, {c.r, c.g, c.b, c.a});
        }
    return engine::Sprite::create(texture, {0, 0, float(size), float(size)}, {0.5f, 0.5f});
}

void addSprite(engine::SceneObject& object, const engine::Ref<engine::Sprite>& sprite, float units,
               int order) {
    const float scale = units * engine::SpriteDrawable::kPixelsPerUnit /
                        static_cast<float>(sprite->texture()->width());
    object.placement().setLocalScale({scale, scale, 1});
    auto& drawable = object.addComponent<engine::SpriteDrawable>();
    drawable.sprite = sprite;
    drawable.setDrawOrder(order);
}

// The map scene; `render` adds the render system, drawing every frame with
// the camera's image at `factor` of the screen (1: straight to the screen).
class MapScene {
public:
    MapScene(bool render, float factor, int threads = 0) {
        runtime_.display().setSize(kWidth, kHeight);
        if (render) {
            render_ = std::make_unique<engine::RenderSystem>(runtime_);
            render_->setRenderEveryFrame(true);
            if (threads > 0) render_->setRenderThreads(threads);
        }
        buildMap();
        buildCamera(factor);
        runtime_.input().touchBegan(0, finger_);
        runtime_.step();
        for (int i = 0; i < 3; ++i)
            frame();  // the pan has begun and is executing
    }
    ~MapScene() {
        runtime_.scene().clear();
        render_.reset();
        engine::AssetStore::instance().clear();
    }

    // One frame with the finger a step further along its sweep.
    void frame() {
        finger_.x += (frameCount_++ / kSweep) % 2 == 0 ? kStep : -kStep;
        runtime_.input().touchMoved(0, finger_);
        runtime_.step();
    }
    const uint8_t* pixels() const { return render_->screen().pixels().data(); }
    void placeCamera(glm::vec3 at) { camera_->placement().setPosition(at); }
    void renderNow() { render_->renderFrame(); }
    bool panning() const { return controller_->panGesture()->running(); }

private:
    void buildMap() {
        auto& map = engine::SceneObject::create("City");
        map.addComponent<city::MapObj>();
        auto& field = engine::SceneObject::create("Ground", &map.placement());
        addSprite(field, ground(512), kMapWidth, 0);
        field.placement().setLocalScale(field.placement().localScale() *
                                        glm::vec3(1.0f, kMapHeight / kMapWidth, 1.0f));
        std::mt19937 random(19);
        std::uniform_real_distribution<float> x(-kMapWidth / 2 + 1, kMapWidth / 2 - 1);
        std::uniform_real_distribution<float> y(-kMapHeight / 2 + 1, kMapHeight / 2 - 1);
        std::uniform_int_distribution<int> tone(60, 230);
        for (int i = 0; i < kBuildings; ++i) {
            auto& house = engine::SceneObject::create("Building", &map.placement());
            house.placement().setPosition({x(random), y(random), 0});
            const glm::u8vec4 body(tone(random), tone(random), tone(random), 255);
            addSprite(house, building(96, 128, body, {200, 60, 50, 255}), 3.0f, 2);
            house.addComponent<engine::BoxCollider>().setSize({0.96f, 1.28f});
        }
        auto marker = building(32, 32, {250, 220, 40, 255}, {250, 250, 250, 255});
        for (int i = 0; i < kMarkers; ++i) {
            auto& item = engine::SceneObject::create("Marker", &map.placement());
            item.placement().setPosition({x(random), y(random), -0.5f});
            addSprite(item, marker, 0.6f, 3);
        }
    }

    void buildCamera(float factor) {
        auto& object = engine::SceneObject::create("CityCamera");
        object.setTag(engine::Camera::kMainCameraTag);
        object.placement().setPosition({0, 0, -10});
        camera_ = &object.addComponent<engine::Camera>();
        camera_->setOrthographic(true);
        camera_->setOrthographicSize(kCameraSize);
        object.addComponent<engine::RigidBody>().setKind(engine::BodyKind::Kinematic);
        object.addComponent<engine::BoxCollider>().setTrigger(true);
        controller_ = &object.addComponent<city::CameraForMap>();
        city::MapConfig config;
        config.mapWidth = kMapWidth;
        config.mapHeight = kMapHeight;
        config.minScale = 5.5f;
        config.maxScale = 15.0f;
        controller_->SetNowMapConfig(config);
        controller_->HandleBoundaryAndPosImmediately(0.0f);
        object.addComponent<city::CameraResolutionController>().m_RTScaleFactor = factor;
    }

    engine::Runtime runtime_;
    engine::gesture::GestureHub hub_{runtime_};
    engine::tween::TweenRunner tweens_{runtime_};
    engine::Physics physics_{runtime_};
    std::unique_ptr<engine::RenderSystem> render_;
    engine::Camera* camera_ = nullptr;
    city::CameraForMap* controller_ = nullptr;
    glm::vec2 finger_{700.0f, 540.0f};
    long frameCount_ = 0;
};

void runFrames(benchmark::State& state, bool render, float factor) {
    MapScene scene(render, factor, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.frame();
        if (render) benchmark::DoNotOptimize(scene.pixels());
    }
    if (!scene.panning()) state.SkipWithError("the pan ended during the run");
}

// Argument: drawing threads (0: the render system's default, one per core).
void BM_MapOwnWork(benchmark::State& state) {
    runFrames(state, false, 1.0f);
}
BENCHMARK(BM_MapOwnWork)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FrameFullResolution(benchmark::State& state) {
    runFrames(state, true, 1.0f);
}
BENCHMARK(BM_FrameFullResolution)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameHalfResolution(benchmark::State& state) {
    runFrames(state, true, 0.5f);
}
BENCHMARK(BM_FrameHalfResolution)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture of one view, drawn through the given path.
std::vector<uint8_t> picture(float factor) {
    MapScene scene(true, factor);
    scene.placeCamera({3.0f, -2.0f, -10.0f});
    scene.renderNow();
    const uint8_t* p = scene.pixels();
    return std::vector<uint8_t>(p, p + static_cast<size_t>(kWidth) * kHeight * 4);
}

// The same view drawn both ways (one runtime at a time: the render system
// draws the current one); the mean channel difference must be small.
bool picturesAgree() {
    const std::vector<uint8_t> full = picture(1.0f);
    const std::vector<uint8_t> half = picture(0.5f);
    double sum = 0;
    for (size_t i = 0; i < full.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            sum += std::abs(int(full[i + k]) - int(half[i + k]));
    const double mean = sum / (3.0 * kWidth * kHeight);
    std::printf("half resolution against full: mean channel difference %.2f (at most %.1f)\n", mean,
                kMeanDifference);
    return mean <= kMeanDifference;
}

}  // namespace

int main(int argc, char** argv) {
    if (!picturesAgree()) {
        std::fprintf(stderr, "the reduced picture is not the full one; not timing\n");
        return 1;
    }
    using benchsupport::Figure;
    const auto wall = [](const char* run) { return Figure{run, Figure::Kind::RealTime}; };
    return benchsupport::runWithRatios(
        argc, argv,
        {{"map's own work / full-resolution frame, one drawing thread",
          wall("BM_MapOwnWork/0/real_time"), wall("BM_FrameFullResolution/1/real_time"), 0.05},
         {"half-resolution frame / full-resolution frame, one drawing thread",
          wall("BM_FrameHalfResolution/1/real_time"), wall("BM_FrameFullResolution/1/real_time"),
          0.4},
         {"map's own work / full-resolution frame, default drawing threads",
          wall("BM_MapOwnWork/0/real_time"), wall("BM_FrameFullResolution/0/real_time"), 0.05},
         {"half-resolution frame / full-resolution frame, default drawing threads",
          wall("BM_FrameHalfResolution/0/real_time"), wall("BM_FrameFullResolution/0/real_time")}});
}
