/*
 * Enters the core's component classes into the type registry, each with its name and its parent's
 * name.
 */
#include "core/CoreTypes.h"

#include "core/pools/ObjectPoolManager.h"
#include "core/startup/Base.h"
#include "core/startup/GameManager.h"
#include "core/startup/Main.h"
#include "core/startup/Manager.h"
#include "core/startup/NotDes.h"
#include "core/startup/View.h"
#include "core/threads/ThreadManager.h"
#include "core/timers/TimerManager.h"
#include "engine/scene/TypeRegistry.h"

namespace city {

void registerCoreTypes() {
    // The flag is set before anything is added, so a repeated call returns at once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    // Parents go in before their children, Base before Manager and Manager before its four
    // subclasses; keep that order when adding a type.
    types.add<Base>("Base", "SwitchableComponent").noFactory();
    types.add<Manager>("Manager", "Base").noFactory();
    types.add<View>("View", "Base");
    types.add<Main>("Main", "SwitchableComponent");
    types.add<NotDes>("NotDes", "SwitchableComponent");
    types.add<TimerManager>("TimerManager", "Manager");
    types.add<ThreadManager>("ThreadManager", "Manager");
    types.add<GameManager>("GameManager", "Manager");
    types.add<ObjectPoolManager>("ObjectPoolManager", "Manager");
}

}  // namespace city
