/*
 * Finds the Lua dispatcher beside the map manager and upcasts cars to components, which needs
 * CarMgr's full definition.
 */
#include "racing/RacingEvents.h"

#include "engine/scene/SceneObject.h"
#include "map/MapMgr.h"
#include "racing/CarMgr.h"

namespace city {

LuaTouchDispatcher* RacingEvents::dispatcher() {
    MapMgr* map = MapMgr::inst();
    return map ? map->sceneObject().getComponent<LuaTouchDispatcher>() : nullptr;
}

engine::Component* RacingEvents::carComponent(CarMgr& car) {
    return &car;
}

}  // namespace city
