#include "sea/SeaTypes.h"

#include <stdexcept>

#include "engine/scene/TypeRegistry.h"
#include "sea/SeaMapObj.h"
#include "sea/ShipDir.h"

namespace city {

void registerSeaTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<SeaMapObj>("SeaMapObj", "SwitchableComponent")
        .field("player", &SeaMapObj::player, "SceneObject")
        .field("npc", &SeaMapObj::npc, "SceneObject")
        .field("randomEvent", &SeaMapObj::randomEvent, "SceneObject")
        .property(
            "mapWidth", engine::ValueType::Int, [](const SeaMapObj& s) { return s.mapWidth(); },
            [](SeaMapObj& s, const engine::Value& v) { s.setMapWidth(v.toInt()); })
        .property(
            "mapHeight", engine::ValueType::Int, [](const SeaMapObj& s) { return s.mapHeight(); },
            [](SeaMapObj& s, const engine::Value& v) { s.setMapHeight(v.toInt()); });
    types.add<ShipDir>("ShipDir", "SwitchableComponent")
        .field("shipEffect", &ShipDir::shipEffect, "SceneObject");
}

}  // namespace city
