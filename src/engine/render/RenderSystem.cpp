/*
 * Draws whole frames for one runtime: each frame fits the screen image to the display, lets the
 * cameras draw, runs the overlays on top, then counts the frame and ages the texture pool. The
 * frame count is the pool's clock, so unused textures grow old only while frames are drawn.
 * Systems nest: a new one becomes current and remembers the one it replaced, so they must be
 * destroyed in reverse order of creation.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "engine/render/BandWorkers.h"
#include "engine/render/Camera.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace engine {
namespace {

RenderSystem* currentSystem = nullptr;
// Caps only the default made in the constructor: 16 hardware threads give 8, and an unknown count,
// reported as 0, gives 1. setRenderThreads may go above it.
constexpr int kMaxRenderThreads = 8;

}  // namespace

RenderSystem::RenderSystem(Runtime& runtime)
    : runtime_(runtime),
      screen_(std::make_unique<RenderTarget>(runtime.display().width(), runtime.display().height(),
                                             24, "Display")),
      workers_(std::make_unique<BandWorkers>(std::clamp<int>(
          static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxRenderThreads))),
      previous_(currentSystem) {
    registerRenderTypes();
    // Registered even when headless; the flag is read on each run, so setRenderEveryFrame takes
    // effect without registering again.
    system_ = runtime_.loop().addSystem(Stage::Render, [this] {
        if (everyFrame_) renderFrame();
    });
    currentSystem = this;
}

RenderSystem::~RenderSystem() {
    currentSystem = previous_;
    // The loop's callback holds `this`, so it must go before the object does.
    runtime_.loop().removeSystem(system_);
    // Textures still on loan are destroyed too; a borrower must not outlive the system.
    for (Temporary& t : temporaries_)
        if (t.texture) engine::destroyNow(*t.texture);
}

RenderSystem* RenderSystem::currentOrNull() {
    return currentSystem;
}

RenderSystem& RenderSystem::current() {
    if (!currentSystem) throw std::logic_error("no render system is running");
    return *currentSystem;
}

void RenderSystem::setRenderThreads(int threads) {
    workers_ = std::make_unique<BandWorkers>(std::max(1, threads));
}

void RenderSystem::matchScreenSize() {
    const Display& s = runtime_.display();
    if (screen_->width() == s.width() && screen_->height() == s.height()) return;
    // The old image dies here, so a reference from screen() must not be kept across frames.
    screen_ = std::make_unique<RenderTarget>(s.width(), s.height(), 24, "Display");
}

void RenderSystem::renderFrame() {
    matchScreenSize();
    const std::vector<Camera*> cameras = Camera::allCameras();
    // Nothing draws on the screen: show black rather than the last picture.
    if (std::none_of(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->target(); }))
        Rasterizer(PixelTarget::of(*screen_)).clear({0, 0, 0, 1});
    for (Camera* camera : cameras)
        camera->render();
    // Overlays run in the order they were added. One must not add or remove overlays while it
    // runs, since that changes the vector being walked.
    for (auto& [id, overlay] : overlays_)
        overlay(*screen_);
    ++renderedFrames_;
    dropStaleTemporaries();
}

void RenderSystem::dropStaleTemporaries() {
    for (Temporary& t : temporaries_) {
        // A texture released at frame 10 survives frame 130 and is destroyed at frame 131.
        if (t.texture && !t.inUse && renderedFrames_ - t.releasedAt > kTemporaryLifetimeFrames)
            engine::destroyNow(*t.texture);
    }
    std::erase_if(temporaries_, [](const Temporary& t) { return !t.texture; });
}

RenderSystem::OverlayId RenderSystem::addOverlay(Overlay overlay) {
    overlays_.emplace_back(nextOverlay_, std::move(overlay));
    return nextOverlay_++;
}

void RenderSystem::removeOverlay(OverlayId id) {
    std::erase_if(overlays_, [id](const auto& entry) { return entry.first == id; });
}

// Reuses only an exact match of size and depth. The pixels are not cleared, so a reused texture
// still shows its last contents.
Ref<RenderTarget> RenderSystem::borrow(int width, int height, int depthBits) {
    for (Temporary& t : temporaries_) {
        if (t.inUse || !t.texture) continue;
        if (t.texture->width() == width && t.texture->height() == height &&
            t.texture->depthBits() == depthBits) {
            t.inUse = true;
            return t.texture;
        }
    }
    // Entries whose texture was destroyed elsewhere are swept out before the pool grows.
    std::erase_if(temporaries_, [](const Temporary& t) { return !t.texture; });
    Ref<RenderTarget> texture = RenderTarget::create(width, height, depthBits, "TempBuffer");
    temporaries_.push_back({texture, true});
    return texture;
}

// Finds the entry by identity and restarts its age; the texture stays in the pool for the next
// borrow.
void RenderSystem::giveBack(const Ref<RenderTarget>& texture) {
    for (Temporary& t : temporaries_) {
        if (t.texture == texture) {
            t.inUse = false;
            t.releasedAt = renderedFrames_;
            return;
        }
    }
    if (texture)
        log::warning("RenderTarget '{}' released to the pool it did not come from",
                     texture->name());
}

size_t RenderSystem::temporariesInUse() const {
    return std::count_if(temporaries_.begin(), temporaries_.end(),
                         [](const Temporary& t) { return t.texture && t.inUse; });
}

size_t RenderSystem::temporariesFree() const {
    return std::count_if(temporaries_.begin(), temporaries_.end(),
                         [](const Temporary& t) { return t.texture && !t.inUse; });
}

}  // namespace engine
