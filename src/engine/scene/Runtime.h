#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/scene/Clock.h"
#include "engine/scene/DestroyQueue.h"
#include "engine/scene/Display.h"
#include "engine/scene/FrameTime.h"
#include "engine/scene/Host.h"
#include "engine/scene/Input.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"
#include "engine/scene/RoutineScheduler.h"
#include "engine/scene/Scene.h"

namespace engine {

// Resolves a bundle-asset address found in a scene or template document to
// a loaded asset of the given type; set by the asset layer.
using AssetResolver = std::function<Ref<Object>(std::string_view address, std::string_view type)>;

// The one live engine context: scene, clock, time, input, screen, application
// facts, routines, deferred destruction and the player loop. Created by the
// app at start-up and by each test; Runtime::current() finds it. Nothing else
// in the engine is global (apart from the type registry and the log).
class Runtime {
public:
    // A stepped clock unless another one is given.
    explicit Runtime(std::unique_ptr<Clock> clock = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& current();
    static Runtime* currentOrNull();

    Scene& scene() { return *scene_; }
    Clock& clock() { return *clock_; }
    // The stepped clock, or nullptr when running on real time.
    SteppedClock* steppedClock() { return dynamic_cast<SteppedClock*>(clock_.get()); }
    FrameTime& frameTime() { return frameTime_; }
    Input& input() { return input_; }
    Display& display() { return display_; }
    Host& host() { return host_; }
    PlayerLoop& loop() { return *loop_; }
    RoutineScheduler& routines() { return routines_; }
    DestroyQueue& destroyQueue() { return destroyQueue_; }

    const AssetResolver& assetResolver() const { return assetResolver_; }
    void setAssetResolver(AssetResolver resolver) { assetResolver_ = std::move(resolver); }

    // Advances the stepped clock by `seconds` and runs one frame (tests).
    void step(double seconds = 1.0 / 60.0);
    // Runs `frames` frames of `seconds` each on the stepped clock.
    void stepFrames(int frames, double seconds = 1.0 / 60.0);

    // Application events, delivered to every active and enabled component.
    void setFocus(bool focused);
    void setPaused(bool paused);
    // Delivers onApplicationQuit (once) and marks the application as quitting.
    void quit();

private:
    std::unique_ptr<Clock> clock_;
    FrameTime frameTime_;
    Input input_;
    Display display_;
    Host host_;
    RoutineScheduler routines_;
    DestroyQueue destroyQueue_;
    AssetResolver assetResolver_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<PlayerLoop> loop_;
    Runtime* previous_ = nullptr;
    bool quitDelivered_ = false;
};

}  // namespace engine
