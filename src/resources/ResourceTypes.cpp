#include "resources/ResourceTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "resources/ResourceManager.h"

namespace city {

void registerResourceTypes() {
    auto& types = engine::TypeRegistry::instance();
    types.add<ResourceManager>("ResourceManager", "Manager");
}

}  // namespace city
