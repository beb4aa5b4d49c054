/*
 * Enters the sea components in the shared type registry under string names, each with its base
 * type and fields. Plain members are given as member pointers, while values that need a setter go
 * through a pair of accessors. Methods are wrapped in adapters that take one Value and convert it
 * to the parameter's type, or ignore it when the method has none.
 */
#include "sea/SeaTypes.h"

#include <stdexcept>

#include "engine/scene/TypeRegistry.h"
#include "sea/CameraForSea.h"
#include "sea/FogOfWar.h"
#include "sea/SeaMapObj.h"
#include "sea/SeaNpcObj.h"
#include "sea/ShipDir.h"

namespace city {

void registerSeaTypes() {
    static bool registered = false;
    // Later calls return here, so several callers may ask for registration and each type is still
    // added once.
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    // The two sizes are properties rather than fields, so a write runs the setter instead of
    // storing into the member.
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
    using engine::Value;
    // _mainView and _panel are left out, so the registry knows nothing of the label's cached
    // objects.
    types.add<SeaNpcObj>("SeaNpcObj", "SwitchableComponent")
        .field("notOpenState", &SeaNpcObj::notOpenState, "SceneObject")
        .field("hasOpenState", &SeaNpcObj::hasOpenState, "SceneObject")
        .field("npcId", &SeaNpcObj::npcId)
        .field("npcCollider", &SeaNpcObj::npcCollider, "BoxCollider")
        .field("checkPoint", &SeaNpcObj::checkPoint)
        .field("_hasOpne", &SeaNpcObj::_hasOpne)
        .method("SetNpcId", [](SeaNpcObj& n, const Value& v) { n.SetNpcId(v.toString()); })
        .method("setNpcOpen", [](SeaNpcObj& n, const Value& v) { n.setNpcOpen(v.toBool()); })
        .method("SetNpcName", [](SeaNpcObj& n, const Value& v) { n.SetNpcName(v.toString()); });
    // Neither method has a parameter, so the adapters drop the Value they are handed.
    types.add<CameraForSea>("CameraForSea", "SwitchableComponent")
        .field("seaMapObj", &CameraForSea::seaMapObj, "SeaMapObj")
        .field("movementSpeed", &CameraForSea::movementSpeed)
        .field("showMark", &CameraForSea::showMark)
        .field("walls", &CameraForSea::walls, "SceneObject")
        .field("_targetPosition", &CameraForSea::_targetPosition)
        .method("SetShipDir", [](CameraForSea& c, const Value&) { c.SetShipDir(); })
        .method("CreateObstacle", [](CameraForSea& c, const Value&) { c.CreateObstacle(); });
    types.add<FogOfWar>("FogOfWar", "Drawable")
        .field("revealRadius", &FogOfWar::revealRadius)
        .field("color", &FogOfWar::color)
        .field("depth", &FogOfWar::depth)
        .method("Reinitialize", [](FogOfWar& f, const Value&) { f.Reinitialize(); });
}

}  // namespace city
