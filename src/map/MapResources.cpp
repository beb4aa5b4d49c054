#include "map/MapResources.h"

#include "core/AppFacade.h"
#include "core/ManagerName.h"
#include "resources/ResourceManager.h"

namespace city {

ResourceManager* mapResources() {
    return AppFacade::instance().getManager<ResourceManager>(ManagerName::Resource);
}

}  // namespace city
