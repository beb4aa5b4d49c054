/*
 * Looks the manager up at each call instead of keeping it.
 */
#include "map/MapResources.h"

#include "core/startup/Services.h"
#include "resources/ResourceManager.h"

namespace city {

ResourceManager* mapResources() {
    return Services::get<ResourceManager>();
}

}  // namespace city
