/*
 * Enters two resource classes in the engine's type registry under their string names, with a
 * function-local flag that turns every call after the first into a no-op.
 */
#include "resources/ResourceTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "resources/ResourceManager.h"
#include "resources/WebRequestDownLoad.h"

namespace city {

void registerResourceTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<ResourceManager>("ResourceManager", "Manager");
    types.add<WebRequestDownLoad>("WebRequestDownLoad", "Component");
}

}  // namespace city
