// The script surface of the application core, bound folder by folder in the
// order the API lists it.
#include <memory>

#include "core/CoreBindings.h"
#include "core/config/ConfigBindings.h"
#include "core/pools/PoolBindings.h"
#include "core/startup/StartupBindings.h"
#include "core/threads/ThreadBindings.h"
#include "core/timers/TimerBindings.h"
#include "core/util/MemoryCollector.h"
#include "core/util/UtilBindings.h"
#include "engine/lua/Lua.h"
#include "engine/tween/TweenBindings.h"

namespace city {

void CoreBindings::bind(engine::lua::State& state) {
    engine::lua::ClassRegistry& classes = state.classes();
    ConfigBindings::bind(classes);
    UtilBindings::bind(classes);
    // The tweens Util's DO... shortcuts return, for scripts that end them early.
    engine::tween::TweenBindings::bind(state);
    StartupBindings::bind(classes);
    PoolBindings::bind(classes);
    TimerBindings::bind(state);
    ThreadBindings::bind(classes);
    // ClearMemory collects this state's garbage for as long as the state lives.
    MemoryCollector::setScriptCollector([&state] { state.collectGarbage(); });
    state.keep(
        std::shared_ptr<void>(nullptr, [](void*) { MemoryCollector::setScriptCollector({}); }));
}

}  // namespace city
