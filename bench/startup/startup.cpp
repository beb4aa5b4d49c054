// Headless cold start of the demo package: from loading its first scene to
// the call of the main script's Main, with a fresh data directory each time
// (so the update script installs the package's bundles as on a first run).
// Baseline: an interpreter with the native modules, the system's bindings
// and the base scripts, the floor under any script start-up.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "assembly/GameApp.h"
#include "assembly/GameBindings.h"
#include "core/config/Settings.h"
#include "core/startup/AppFacade.h"
#include "core/startup/GameManager.h"
#include "engine/assets/AssetSystem.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/NativeModules.h"
#include "engine/lua/State.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneDocument.h"
#include "engine/settings/SettingsStore.h"
#include "engine/tween/TweenRunner.h"
#include "engine/web/WebSystem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxFrames = 200;

fs::path freshDataDirectory() {
    static std::mt19937 random(std::random_device{}());
    fs::path dir = fs::temp_directory_path() / ("city-startup-" + std::to_string(random()));
    fs::create_directories(dir);
    return dir;
}

// Returns the frames it took; throws when Main was never called.
int coldStart(const fs::path& data) {
    city::AppFacade::reset();
    engine::Runtime runtime;
    runtime.host().setPackageFolder(CITY_DEMO_PACKAGE);
    runtime.host().setDataDirectory(data);
    engine::AssetSystem assets(runtime);
    engine::WebSystem web(runtime);
    engine::tween::TweenRunner tweens(runtime);
    engine::SettingsStore prefs(data);
    city::Settings::Use settings(prefs);
    runtime.scene().load(engine::SceneDocument::load(fs::path(CITY_DEMO_PACKAGE) / "scene.json"),
                         "scene");
    for (int frame = 1; frame <= kMaxFrames; ++frame) {
        runtime.step(1.0 / 60.0);
        assets.waitForLoads();
        // Set right after Main has run and the ready event went out.
        if (city::GameManager::initialize) {
            runtime.scene().clear();
            return frame;
        }
    }
    throw std::runtime_error("the demo never reached Main.lua's Main");
}

void BM_ColdStartToMain(benchmark::State& state) {
    engine::log::setConsole(false);
    city::GameApp::install();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = freshDataDirectory();
        state.ResumeTiming();
        frames = coldStart(data);
        state.PauseTiming();
        fs::remove_all(data);
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_ColdStartToMain)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

void BM_InterpreterWithBindings(benchmark::State& state) {
    engine::log::setConsole(false);
    city::GameApp::install();
    engine::Runtime runtime;
    for (auto _ : state) {
        engine::lua::State lua;
        engine::lua::NativeModules::open(lua.raw());
        engine::lua::BaseScripts::install(lua);
        engine::SceneBindings::bind(lua);
        city::GameBindings::bindSystem(lua);
        engine::lua::BaseScripts::start(lua);
        benchmark::DoNotOptimize(lua.raw());
    }
}
BENCHMARK(BM_InterpreterWithBindings)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    return benchsupport::runWithRatios(
        argc, argv,
        {{"cold start to Main / interpreter with bindings",
          {"BM_ColdStartToMain/repeats:9", Figure::Kind::RealTime},
          {"BM_InterpreterWithBindings/repeats:9", Figure::Kind::RealTime}}});
}
