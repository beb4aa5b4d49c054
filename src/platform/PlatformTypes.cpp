#include "platform/PlatformTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "platform/SDKManager.h"

namespace city {

void registerPlatformTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::TypeRegistry::instance().add<SDKManager>("SDKManager", "Manager");
}

}  // namespace city
