#include "map/MapTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "map/CameraForMap.h"
#include "map/CameraResolutionController.h"
#include "map/FlagObj.h"
#include "map/HomeBuildingItem.h"
#include "map/MapMgr.h"
#include "map/MapObj.h"

namespace city {
namespace {

void registerMapObj(engine::TypeRegistry& types) {
    types.add<MapObj>("mapObj", "SwitchableComponent")
        .field("nightObj", &MapObj::nightObj, "SceneObject")
        .field("homeBuilding", &MapObj::homeBuilding, "SceneObject")
        .field("flag", &MapObj::flag, "SceneObject")
        .field("isNight", &MapObj::isNight)
        .field("homeBuildUrl", &MapObj::homeBuildUrl)
        .method("SetDayOrNight",
                [](MapObj& m, const engine::Value& v) { m.SetDayOrNight(v.toBool()); })
        .method("SetHomeBuilding",
                [](MapObj& m, const engine::Value& v) { m.SetHomeBuilding(v.toString()); })
        .method("SetFlag", [](MapObj& m, const engine::Value& v) { m.SetFlag(v.toString()); })
        .method("SetFlagPole",
                [](MapObj& m, const engine::Value& v) { m.SetFlagPole(v.toString()); });
    types.add<HomeBuildingItem>("HomeBuildingItem", "SwitchableComponent")
        .field("dayObj", &HomeBuildingItem::dayObj, "SceneObject")
        .field("nightObj", &HomeBuildingItem::nightObj, "SceneObject");
    types.add<FlagObj>("flagObj", "SwitchableComponent")
        .field("sr", &FlagObj::sr, "SpriteDrawable")
        .field("srr", &FlagObj::srr, "SkinnedMeshDrawable")
        .field("mat", &FlagObj::mat, "Material")
        .field("poleUrl", &FlagObj::poleUrl);
}

void registerMapCameras(engine::TypeRegistry& types) {
    types.add<MapMgr>("MapMgr", "SwitchableComponent")
        .field("mapCamera", &MapMgr::mapCamera, "SceneObject")
        .field("seaCamera", &MapMgr::seaCamera, "SceneObject")
        .field("racingCamera", &MapMgr::racingCamera, "SceneObject")
        .field("nowMapIndex", &MapMgr::nowMapIndex)
        .field("dayorNight", &MapMgr::dayorNight);
    types.add<CameraForMap>("CameraForMap", "SwitchableComponent")
        .field("mapWidth", &CameraForMap::mapWidth)
        .field("mapHeight", &CameraForMap::mapHeight)
        .field("minScale", &CameraForMap::minScale)
        .field("maxScale", &CameraForMap::maxScale)
        .field("minScaleExtremity", &CameraForMap::minScaleExtremity)
        .field("maxScaleExtremity", &CameraForMap::maxScaleExtremity)
        .field("rate", &CameraForMap::rate)
        .field("scrollTime", &CameraForMap::scrollTime)
        .field("soundInterval", &CameraForMap::soundInterval);
    types.add<CameraResolutionController>("CameraResolutionController", "SwitchableComponent")
        .field("m_RTScaleFactor", &CameraResolutionController::m_RTScaleFactor);
}

}  // namespace

void registerMapTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerMapObj(engine::TypeRegistry::instance());
    registerMapCameras(engine::TypeRegistry::instance());
}

}  // namespace city
