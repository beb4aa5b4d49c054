#include "resources/ResourceTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "resources/ResourceManager.h"
#include "resources/WebRequestDownLoad.h"

namespace city {

void registerResourceTypes() {
    auto& types = engine::TypeRegistry::instance();
    types.add<ResourceManager>("ResourceManager", "Manager");
    types.add<WebRequestDownLoad>("WebRequestDownLoad", "Component");
}

}  // namespace city
