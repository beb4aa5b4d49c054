#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Component;
class Runtime;

// Places where other modules plug per-frame work in. One frame runs:
//   input -> EarlyUpdate -> fixed steps (component fixedUpdate, FixedUpdate
//   systems) -> component update -> routines -> Update systems -> Tweens ->
//   Gestures -> component lateUpdate -> LateUpdate systems -> Render ->
//   EndOfFrame -> deferred destruction -> scene load asked for this frame.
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
    // Components whose update hook runs each frame.
    size_t updateCount() const { return lists_[1].items.size() - lists_[1].holes; }

private:
    struct System {
        SystemId id;
        // Shared so a running system survives the list growing under it.
        std::shared_ptr<std::function<void()>> run;
    };

    // One contiguous list per frame hook; removal leaves a hole that is
    // squeezed out after the frame, so iteration order is enabling order.
    struct HookList {
        std::vector<Component*> items;
        size_t holes = 0;
    };

    void runSystems(Stage stage);
    void runStarts();
    void runFixedSteps();
    void runHooks(int list, void (Component::*hook)(), const char* name);
    void compact(int list);

    Runtime& runtime_;
    std::array<std::vector<System>, kStageCount> systems_;
    SystemId nextSystemId_ = 1;
    HookList lists_[3];  // fixed, update, late
    std::vector<Component*> startList_;
    double accumulator_ = 0.0;
    int maxFixedSteps_ = kDefaultMaxFixedSteps;
    int lastFixedSteps_ = 0;
};

}  // namespace engine
