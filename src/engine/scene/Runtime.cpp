/*
 * Ties the engine's parts to one current runtime and drives frames and application events through
 * it. Construction makes the new runtime current and destruction restores the previous one, so
 * runtimes must be destroyed in reverse order of creation. Focus, pause and quit update the host
 * first, then visit a snapshot of the roots.
 */
#include "engine/scene/Runtime.h"

#include <stdexcept>

#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

Runtime* currentRuntime = nullptr;

// Handles, since hooks may destroy roots while the others wait their turn.
std::vector<Ref<SceneObject>> rootRefs(const Scene& scene) {
    std::vector<Ref<SceneObject>> out;
    for (SceneObject* root : scene.rootObjects())
        out.emplace_back(root);
    return out;
}

}  // namespace

Runtime::Runtime(std::unique_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<SteppedClock>()),
      scene_(std::make_unique<Scene>()) {
    previous_ = currentRuntime;
    currentRuntime = this;
    loop_ = std::make_unique<PlayerLoop>(*this);
}

Runtime::~Runtime() {
    // Objects see a live runtime while their hooks run.
    scene_->clear();
    destroyQueue_ = DestroyQueue();
    routines_ = RoutineScheduler();
    currentRuntime = previous_;
}

Runtime& Runtime::current() {
    if (!currentRuntime) throw std::logic_error("no engine runtime is running");
    return *currentRuntime;
}

Runtime* Runtime::currentOrNull() {
    return currentRuntime;
}

void Runtime::step(double seconds) {
    // On any other clock `seconds` is ignored and the frame runs at that clock's own time.
    if (SteppedClock* stepped = steppedClock()) stepped->advance(seconds);
    loop_->runFrame();
}

void Runtime::stepFrames(int frames, double seconds) {
    for (int i = 0; i < frames; ++i)
        step(seconds);
}

void Runtime::setFocus(bool focused) {
    host_.focused_ = focused;
    for (auto& root : rootRefs(*scene_))
        if (root) root->broadcastApplicationFocus(focused);
}

void Runtime::setPaused(bool paused) {
    host_.paused_ = paused;
    for (auto& root : rootRefs(*scene_))
        if (root) root->broadcastApplicationPause(paused);
}

void Runtime::quit() {
    host_.quit();
    if (quitDelivered_) return;
    // Set before the broadcast, so a hook that calls quit() again does not start a second
    // delivery.
    quitDelivered_ = true;
    for (auto& root : rootRefs(*scene_))
        if (root) root->broadcastApplicationQuit();
}

}  // namespace engine
