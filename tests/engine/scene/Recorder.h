/*
 * Turns the lifecycle hooks it overrides into journal lines through one private helper, so the
 * order of entries is the order of the calls. The caller owns the journal, which must outlive the
 * component because the disable and destroy hooks write to it as well.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

// A behaviour that writes "<object>.<hook>" into a shared journal, so tests
// can compare whole hook sequences.
class Recorder : public engine::SwitchableComponent {
public:
    using Journal = std::vector<std::string>;

    explicit Recorder(Journal* journal = nullptr) : journal_(journal) {}

    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void update() override {
        // Noted before the callback runs, so entries the callback causes come after this one.
        note("update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

    std::function<void()> onUpdate;

private:
    // With a null journal the hook leaves no trace.
    void note(const char* hook) {
        if (journal_) journal_->push_back(sceneObject().name() + "." + hook);
    }

    Journal* journal_;
};
