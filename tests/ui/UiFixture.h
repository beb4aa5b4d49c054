/*
 * Gives script tests a Lua state with the system's bindings and helpers that run a chunk and read
 * its first result. The constructor installs the app, binds the system and only then starts the
 * base scripts, so a test's chunks find all of it in place.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "assembly/GameApp.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/tween/TweenRunner.h"
#include "support/SystemBindings.h"

// The whole system's script surface on the real interpreter, with a tween
// runner on the runtime's player loop.
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        engine::log::setConsole(false);
        city::GameApp::install();
        city::test::bindSystem(state);
        engine::lua::BaseScripts::start(state);
    }
    // Objects go first, while the script state and the tween runner are still alive.
    ~UiFixture() override { runtime.scene().clear(); }

    std::string text(const std::string& chunk) { return state.doString(chunk).at(0).asString(); }
    double number(const std::string& chunk) { return state.doString(chunk).at(0).asNumber(); }

    // Error lines that contain the text.
    static size_t errorsWith(const engine::log::CaptureSink& log, const std::string& text) {
        size_t n = 0;
        for (const auto& entry : log.entries())
            if (entry.level == engine::log::Level::Error &&
                entry.text.find(text) != std::string::npos)
                ++n;
        return n;
    }

    engine::Runtime runtime;
    engine::tween::TweenRunner tweens{runtime};
    engine::lua::State state;
};
