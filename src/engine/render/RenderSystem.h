#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"

namespace engine {

class BandWorkers;
class Runtime;

// The render layer of a runtime: the screen image, the temporary render
// texture pool, the active render target, and drawing every enabled camera
// in depth order at the Render stage. Headless runtimes draw only when asked
// (renderFrame, or every frame once a window or a screenshot wants it).
// Created after the Runtime by the app and by tests.
class RenderSystem {
public:
    // Draws on top of the cameras' image (the UI stage plugs in here).
    using Overlay = std::function<void(RenderTarget& screen)>;
    using OverlayId = uint32_t;
    // What diagnostics report as the graphics device.
    static constexpr const char* kDeviceType = "Software";
    static constexpr const char* kDeviceName = "cityclient software rasteriser";

    explicit RenderSystem(Runtime& runtime);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    static RenderSystem* currentOrNull();
    // Throws std::logic_error when no render system exists.
    static RenderSystem& current();

    Runtime& runtime() { return runtime_; }
    // The threads that share out the bands of each camera's image.
    BandWorkers& workers() { return *workers_; }
    // How many threads draw (the caller included); at least 1.
    void setRenderThreads(int threads);

    // The image cameras without a target draw into; screen-sized.
    RenderTarget& screen() { return *screen_; }
    Ref<RenderTarget> screenRef() { return Ref<RenderTarget>(screen_.get()); }

    bool renderEveryFrame() const { return everyFrame_; }
    void setRenderEveryFrame(bool on) { everyFrame_ = on; }
    // Draws every enabled camera on an active object (depth order, ties in
    // scene order), then the overlays.
    void renderFrame();
    long long renderedFrames() const { return renderedFrames_; }

    OverlayId addOverlay(Overlay overlay);
    void removeOverlay(OverlayId id);

    // Free temporaries not asked for again within this many rendered frames are destroyed.
    static constexpr long long kTemporaryLifetimeFrames = 120;

    Ref<RenderTarget> borrow(int width, int height, int depthBits);
    void giveBack(const Ref<RenderTarget>& texture);
    // Temporaries handed out and not yet released, and those kept for reuse.
    size_t temporariesInUse() const;
    size_t temporariesFree() const;

    Ref<RenderTarget> active() const { return active_; }
    void setActive(Ref<RenderTarget> texture) { active_ = std::move(texture); }

private:
    struct Temporary {
        Ref<RenderTarget> texture;
        bool inUse;
        long long releasedAt = 0;  // rendered frame of the last release
    };

    void matchScreenSize();
    void dropStaleTemporaries();

    Runtime& runtime_;
    std::unique_ptr<RenderTarget> screen_;
    std::unique_ptr<BandWorkers> workers_;
    std::vector<Temporary> temporaries_;
    std::vector<std::pair<OverlayId, Overlay>> overlays_;
    OverlayId nextOverlay_ = 1;
    Ref<RenderTarget> active_;
    PlayerLoop::SystemId system_;
    RenderSystem* previous_;
    bool everyFrame_ = false;
    long long renderedFrames_ = 0;
};

}  // namespace engine
