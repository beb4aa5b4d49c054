/*
 * Gives core tests an engine runtime whose frames pass only when a test steps it, with the
 * process-wide facade reset before and after.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/startup/AppFacade.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/tween/TweenRunner.h"

namespace city::test {

// A fresh runtime (stepped clock, tween runner) and a fresh facade per test.
class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() {
        engine::log::setConsole(false);
        AppFacade::reset();
    }
    ~CoreFixture() override {
        // The runner was built on runtime_, so it goes first; the scene is emptied while the
        // facade still exists.
        tweens_.reset();
        runtime_.scene().clear();
        AppFacade::reset();
    }

    engine::Runtime& runtime() { return runtime_; }
    void step(int frames = 1, double seconds = 1.0 / 60.0) { runtime_.stepFrames(frames, seconds); }

private:
    engine::Runtime runtime_;
    std::unique_ptr<engine::tween::TweenRunner> tweens_ =
        std::make_unique<engine::tween::TweenRunner>(runtime_);
};

}  // namespace city::test
