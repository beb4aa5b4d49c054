#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Component;
class Runtime;

// Places where other modules plug per-frame work in. One frame runs:
//   input -> EarlyUpdate -> fixed steps (component fixedUpdate, FixedUpdate
//   systems) -> component update -> routines -> Update systems -> Tweens ->
//   Gestures -> component lateUpdate -> LateUpdate systems -> Render ->
//   EndOfFrame -> deferred destruction.
enum class Stage {
    EarlyUpdate,
    FixedUpdate,
    Update,
    Tweens,
    Gestures,
    LateUpdate,
    Render,
    EndOfFrame
};
constexpr int kStageCount = 8;

// Runs frames: fixed steps from an accumulator, component hooks from
// contiguous lists kept up to date as components are enabled and disabled
// (no lookups or allocation per frame), systems per stage.
class PlayerLoop {
public:
    using SystemId = uint32_t;
    static constexpr int kDefaultMaxFixedSteps = 8;

    explicit PlayerLoop(Runtime& runtime);
    ~PlayerLoop();

    SystemId addSystem(Stage stage, std::function<void()> system);
    void removeSystem(SystemId id);

    // Caps fixed steps per frame; excess accumulated time is dropped so a
    // slow frame cannot snowball.
    int maxFixedStepsPerFrame() const { return maxFixedSteps_; }
    void setMaxFixedStepsPerFrame(int steps) { maxFixedSteps_ = steps; }

    // Runs one frame at the clock's current time.
    void runFrame();
    // Number of fixed steps the last frame ran.
    int lastFixedSteps() const { return lastFixedSteps_; }

    // Hook lists (maintained by components).
    void enlist(Component& component);
    void delist(Component& component);
    void queueStart(Component& component);
    void cancelStart(Component& component);
    size_t activeCount() const { return updateList_.size() - holes_; }

private:
    struct System {
        SystemId id;
        std::function<void()> run;
    };

    void runSystems(Stage stage);
    void runStarts();
    void runFixedSteps();
    template <class Hook>
    void runHooks(Hook hook);
    void compact();

    Runtime& runtime_;
    std::array<std::vector<System>, kStageCount> systems_;
    SystemId nextSystemId_ = 1;
    std::vector<Component*> updateList_;
    std::vector<Component*> startList_;
    size_t holes_ = 0;
    double accumulator_ = 0.0;
    int maxFixedSteps_ = kDefaultMaxFixedSteps;
    int lastFixedSteps_ = 0;
};

}  // namespace engine
