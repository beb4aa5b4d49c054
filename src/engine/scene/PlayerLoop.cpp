/*
 * Runs one frame in a fixed order: systems, component starts, fixed steps, updates, routines, late
 * updates, then queued destructions and a pending scene load. Components sit in one list per hook
 * and remember their slots, so leaving a list just blanks an entry. Hooks and systems may add or
 * remove entries in the middle of a pass, so positions hold still while a list runs, and compact()
 * closes the holes at the end of the frame.
 */
#include "engine/scene/PlayerLoop.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Component.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace engine {
namespace {

// The order fixes the list indexes: 0, 1 and 2 here are the same numbers used for slots_, lists_
// and the calls to runHooks().
constexpr unsigned kListHooks[3] = {Component::kFixedUpdate, Component::kUpdate,
                                    Component::kLateUpdate};
// Absorbs rounding when frame deltas add up to exactly one fixed step.
constexpr double kStepEpsilon = 1e-9;

}  // namespace

PlayerLoop::PlayerLoop(Runtime& runtime) : runtime_(runtime) {
    runtime_.frameTime().start(runtime_.clock().now());
}

PlayerLoop::~PlayerLoop() = default;

PlayerLoop::SystemId PlayerLoop::addSystem(Stage stage, std::function<void()> system) {
    SystemId id = nextSystemId_++;
    systems_[static_cast<int>(stage)].push_back(
        {id, std::make_shared<std::function<void()>>(std::move(system))});
    return id;
}

void PlayerLoop::removeSystem(SystemId id) {
    for (auto& stage : systems_) {
        auto it =
            std::find_if(stage.begin(), stage.end(), [id](const System& s) { return s.id == id; });
        if (it != stage.end()) {
            // Keep the slot while a stage may be iterating; an empty function is skipped.
            it->run.reset();
            // Id 0 marks the entry for the sweep at the end of runSystems().
            it->id = 0;
            return;
        }
    }
}

void PlayerLoop::runSystems(Stage stage) {
    auto& list = systems_[static_cast<int>(stage)];
    // The size is read again each round, so a system added to this stage during the pass still
    // runs in it. The copied pointer below keeps a function alive when it removes itself.
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].run) continue;
        try {
            auto run = list[i].run;  // the system may add or remove systems
            (*run)();
        } catch (const std::exception& e) {
            log::error("{} in a player loop system", e.what());
        }
    }
    std::erase_if(list, [](const System& s) { return s.id == 0; });
}

void PlayerLoop::enlist(Component& component) {
    if (component.listed_) return;
    component.listed_ = true;
    unsigned hooks = component.frameHooks();
    for (int i = 0; i < 3; ++i) {
        if (!(hooks & kListHooks[i])) continue;
        component.slots_[i] = static_cast<int32_t>(lists_[i].items.size());
        lists_[i].items.push_back(&component);
    }
}

void PlayerLoop::delist(Component& component) {
    if (!component.listed_) return;
    component.listed_ = false;
    for (int i = 0; i < 3; ++i) {
        // A slot of -1 means the component is not in that list, either because it lacks the hook
        // or because it has left.
        int32_t slot = std::exchange(component.slots_[i], -1);
        if (slot < 0) continue;
        lists_[i].items[slot] = nullptr;
        ++lists_[i].holes;
    }
}

void PlayerLoop::queueStart(Component& component) {
    if (component.startSlot_ >= 0) return;
    component.startSlot_ = static_cast<int32_t>(startList_.size());
    startList_.push_back(&component);
}

void PlayerLoop::cancelStart(Component& component) {
    int32_t slot = std::exchange(component.startSlot_, -1);
    if (slot >= 0) startList_[slot] = nullptr;
}

void PlayerLoop::runStarts() {
    // Starts may enable more components; those start in the same pass.
    for (size_t i = 0; i < startList_.size(); ++i) {
        Component* component = startList_[i];
        if (!component) continue;
        // Cleared before the call, so the component can be queued again or cancelled from inside
        // runStart() without touching this old entry.
        startList_[i] = nullptr;
        component->startSlot_ = -1;
        component->runStart();
    }
    startList_.clear();
}

void PlayerLoop::runHooks(int list, void (Component::*hook)(), const char* name) {
    auto& items = lists_[list].items;
    // Components enabled during the pass join from the next frame.
    const size_t count = items.size();
    for (size_t i = 0; i < count; ++i) {
        // Read by index each time, because a hook that enables a component can make the vector
        // reallocate. A component disabled earlier in the pass shows up as null.
        Component* component = items[i];
        if (!component) continue;
        try {
            (component->*hook)();
        } catch (...) {
            component->reportHookError(name);
        }
    }
}

// Closes the holes in place and keeps the order. With A, null, C the count of holes is 1; C moves
// from slot 2 to slot 1, its stored slot follows, and the list shrinks to two. No pass over this
// list may be running, as its positions shift.
void PlayerLoop::compact(int list) {
    HookList& hooks = lists_[list];
    if (hooks.holes == 0) return;
    size_t out = 0;
    for (Component* component : hooks.items) {
        if (!component) continue;
        component->slots_[list] = static_cast<int32_t>(out);
        hooks.items[out++] = component;
    }
    hooks.items.resize(out);
    hooks.holes = 0;
}

void PlayerLoop::runFixedSteps() {
    FrameTime& time = runtime_.frameTime();
    const double step = time.fixedStep();
    // Time left over from earlier frames counts too. With a step of 0.02, a delta of 0.05 on an
    // empty accumulator runs two steps and leaves 0.01. With a cap of 3, a delta of 0.11 runs
    // three steps, leaves 0.05, and the remainder below cuts that to 0.01.
    accumulator_ += time.delta();
    lastFixedSteps_ = 0;
    while (accumulator_ + kStepEpsilon >= step && lastFixedSteps_ < maxFixedSteps_) {
        time.beginFixedStep();
        runHooks(0, &Component::fixedUpdate, "fixedUpdate");
        runSystems(Stage::FixedUpdate);
        time.endFixedStep();
        accumulator_ -= step;
        ++lastFixedSteps_;
    }
    // Past the cap the backlog is dropped rather than carried into later frames.
    if (accumulator_ + kStepEpsilon >= step) accumulator_ = std::fmod(accumulator_, step);
    // The tolerance can let a step run a hair early, which leaves a tiny negative rest.
    if (accumulator_ < 0.0) accumulator_ = 0.0;
}

void PlayerLoop::runFrame() {
    FrameTime& time = runtime_.frameTime();
    time.beginFrame(runtime_.clock().now());
    runtime_.input().beginFrame();
    runSystems(Stage::EarlyUpdate);
    runStarts();
    runFixedSteps();
    // Components enabled during the fixed steps get their start before this frame's update.
    runStarts();
    runHooks(1, &Component::update, "update");
    runtime_.routines().resumeAll(time);
    runSystems(Stage::Update);
    runSystems(Stage::Tweens);
    runSystems(Stage::Gestures);
    runHooks(2, &Component::lateUpdate, "lateUpdate");
    runSystems(Stage::LateUpdate);
    runSystems(Stage::Render);
    runSystems(Stage::EndOfFrame);
    runtime_.destroyQueue().flush(time.elapsed());
    runtime_.scene().runPendingLoad();
    // Left until last, so that holes made by the destructions and the scene load are closed as
    // well.
    for (int i = 0; i < 3; ++i)
        compact(i);
}

}  // namespace engine
