#include "core/CoreTypes.h"

#include "core/Base.h"
#include "core/GameManager.h"
#include "core/Main.h"
#include "core/Manager.h"
#include "core/NotDes.h"
#include "core/ObjectPoolManager.h"
#include "core/ThreadManager.h"
#include "core/TimerManager.h"
#include "core/View.h"
#include "engine/scene/TypeRegistry.h"

namespace city {

void registerCoreTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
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
