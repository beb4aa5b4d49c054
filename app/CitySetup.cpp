#include "CitySetup.h"

#include "ScriptCommand.h"
#include "assembly/GameApp.h"
#include "assembly/GameBindings.h"
#include "core/config/AppConst.h"
#include "core/config/Settings.h"
#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "core/timers/TimerManager.h"
#include "engine/assets/AssetSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/device/AndroidShell.h"
#include "engine/device/Device.h"
#include "engine/gesture/GestureHub.h"
#include "engine/gui/Stage.h"
#include "engine/lua/State.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Runtime.h"
#include "engine/settings/SettingsStore.h"
#include "engine/tween/TweenRunner.h"
#include "engine/web/WebSystem.h"
#include "script/LuaLog.h"
#include "script/UiTouchFilter.h"

namespace city::app {
namespace {

// The gesture hub with touches on the UI kept from it; the filter is destroyed first.
struct MapTouches {
    explicit MapTouches(engine::Runtime& runtime) : hub(runtime), ui(runtime, hub) {}
    engine::gesture::GestureHub hub;
    UiTouchFilter ui;
};

// Bundles opening and loading on the asset thread. On the stepped clock
// frames outrun that thread; waiting for it at the end of each frame makes a
// fixed-frame run play the same way on any machine.
struct SettledAssets {
    explicit SettledAssets(engine::Runtime& runtime) : runtime(runtime), assets(runtime) {
        if (runtime.steppedClock()) {
            settle = runtime.loop().addSystem(engine::Stage::EndOfFrame,
                                              [this] { assets.waitForLoads(); });
        }
    }
    ~SettledAssets() {
        if (settle) runtime.loop().removeSystem(settle);
    }
    SettledAssets(const SettledAssets&) = delete;
    SettledAssets& operator=(const SettledAssets&) = delete;

    engine::Runtime& runtime;
    engine::AssetSystem assets;
    engine::PlayerLoop::SystemId settle = 0;
};

struct RunServices {
    explicit RunServices(engine::Runtime& runtime)
        : assets(runtime),
          web(runtime),
          tweens(runtime),
          gestures(runtime),
          uiTouches(runtime, gestures),
          physics(runtime),
          prefs(runtime.host().dataDirectory()),
          settings(prefs) {}

    SettledAssets assets;
    engine::WebSystem web;
    engine::tween::TweenRunner tweens;
    engine::gesture::GestureHub gestures;
    UiTouchFilter uiTouches;
    engine::Physics physics;
    engine::SettingsStore prefs;
    Settings::Use settings;
};

void emulate(engine::Runtime& runtime, const CityOptions& options) {
    if (options.emulateAndroid)
        engine::device::Device::emulateAndroid(runtime, *options.emulateAndroid);
}

}  // namespace

void registerCityTypes() {
    GameApp::install();
}

std::shared_ptr<void> prepareRun(engine::Runtime& runtime, const CityOptions& options) {
    registerCityTypes();
    emulate(runtime, options);
    return std::make_shared<RunServices>(runtime);
}

void extendScripts(const CityOptions& options) {
    registerCityTypes();
    ScriptCommand::addExtension([options](ScriptRun& run) {
        engine::Runtime& runtime = run.runtime;
        engine::lua::State& state = run.state;
        emulate(runtime, options);
        if (options.emulateAndroid) {
            // No start-up runs here, so nothing else reads the shell.
            AppConst::setChannelCode(engine::device::AndroidShell::instance().staticIntField(
                engine::device::AndroidShell::kChannelField));
        }
        state.keep(std::make_shared<Settings::Use>(run.prefs));
        auto tweens = std::make_shared<engine::tween::TweenRunner>(runtime);
        state.keep(tweens);
        run.addPending("tweens",
                       [t = tweens.get()] { return static_cast<std::size_t>(t->playingCount()); });
        state.keep(std::make_shared<MapTouches>(runtime));
        // Settled as in a run, so a run of N frames loads the same on any machine.
        auto assets = std::make_shared<SettledAssets>(runtime);
        state.keep(assets);
        run.addPending("bundle loads", [a = assets.get()] { return a->assets.pending(); });
        auto web = std::make_shared<engine::WebSystem>(runtime);
        state.keep(web);
        run.addPending("web requests", [w = web.get()] { return w->client().activeCount(); });
        run.addPending("timers", [] {
            auto* timers = Services::get<TimerManager>();
            return timers && timers->isRunning() ? timers->objects().size() : 0;
        });
        // Headless render and audio layers and a physics world, so scripts
        // can build and query whole scenes.
        state.keep(std::make_shared<engine::RenderSystem>(runtime));
        state.keep(std::make_shared<engine::AudioSystem>(runtime, nullptr));
        // The UI stage over the render layer, as a run has it.
        auto stage = std::make_shared<engine::gui::Stage>(runtime);
        state.keep(stage);
        run.addPending("UI timers", [s = stage.get()] { return s->timerCount(); });
        state.keep(std::make_shared<engine::Physics>(runtime));
        GameBindings::bindSystem(state);
        LuaLog::OpenLibs(state);
    });
}

}  // namespace city::app
