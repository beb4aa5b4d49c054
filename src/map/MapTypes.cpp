/*
 * Describes the map components to the engine's type registry: the names of their types, fields and
 * methods and, for references, the type they point to. Other code can then reach a component by
 * these strings, and the script bindings take their field lists from here. registerMapTypes is the
 * entry point; it runs five helpers once, each covering a group of related components. A name
 * changed here must change wherever it is looked up as well.
 */
#include "map/MapTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "map/BuildingItem.h"
#include "map/CameraForMap.h"
#include "map/CameraResolutionController.h"
#include "map/DepartmentArea.h"
#include "map/Fireworks.h"
#include "map/FireworksManager.h"
#include "map/FlagObj.h"
#include "map/HomeBuildingItem.h"
#include "map/LoopMap.h"
#include "map/MainRay.h"
#include "map/MapItem.h"
#include "map/MapMgr.h"
#include "map/MapObj.h"
#include "map/SecMgr.h"

namespace city {
namespace {

using engine::Value;

// A registered method is handed one Value, whatever the real signature, so each lambda converts it
// first: toBool for day or night, toString for an address.
void registerMapObj(engine::TypeRegistry& types) {
    types.add<MapObj>("mapObj", "SwitchableComponent")
        .field("nightObj", &MapObj::nightObj, "SceneObject")
        .field("homeBuilding", &MapObj::homeBuilding, "SceneObject")
        .field("flag", &MapObj::flag, "SceneObject")
        .field("isNight", &MapObj::isNight)
        .field("homeBuildUrl", &MapObj::homeBuildUrl)
        .method("SetDayOrNight", [](MapObj& m, const Value& v) { m.SetDayOrNight(v.toBool()); })
        .method("SetHomeBuilding",
                [](MapObj& m, const Value& v) { m.SetHomeBuilding(v.toString()); })
        .method("SetFlag", [](MapObj& m, const Value& v) { m.SetFlag(v.toString()); })
        .method("SetFlagPole", [](MapObj& m, const Value& v) { m.SetFlagPole(v.toString()); });
    // Fields alone are registered; SetBuildToNight is called directly from C++ and reaches scripts
    // through their own class table.
    types.add<HomeBuildingItem>("HomeBuildingItem", "SwitchableComponent")
        .field("dayObj", &HomeBuildingItem::dayObj, "SceneObject")
        .field("nightObj", &HomeBuildingItem::nightObj, "SceneObject");
    // BuildingItem's flag field gives "flagObj" as its reference type, so the two strings must
    // agree.
    types.add<FlagObj>("flagObj", "SwitchableComponent")
        .field("sr", &FlagObj::sr, "SpriteDrawable")
        .field("srr", &FlagObj::srr, "SkinnedMeshDrawable")
        .field("mat", &FlagObj::mat, "Material")
        .field("poleUrl", &FlagObj::poleUrl);
}

// References carry a third argument, the type name of what they hold. Plain values such as
// checkPoint or middleNum go without one, since the member pointer already gives their type.
void registerBuilding(engine::TypeRegistry& types) {
    types.add<BuildingItem>("BuildingItem", "SwitchableComponent")
        .field("buildingEffext", &BuildingItem::buildingEffext, "SceneObject")
        .field("shopBuilding", &BuildingItem::shopBuilding, "SceneObject")
        .field("building_bottom", &BuildingItem::building_bottom, "SceneObject")
        .field("building_middle", &BuildingItem::building_middle, "SceneObject")
        .field("building_roof", &BuildingItem::building_roof, "SceneObject")
        .field("dayObj", &BuildingItem::dayObj, "SceneObject")
        .field("nightObj", &BuildingItem::nightObj, "SceneObject")
        .field("flag", &BuildingItem::flag, "flagObj")
        .field("buildingPolygon", &BuildingItem::buildingPolygon, "SceneObject")
        .field("polygon", &BuildingItem::polygon, "PolygonCollider")
        .field("box", &BuildingItem::box, "BoxCollider")
        .field("checkPoint", &BuildingItem::checkPoint)
        .field("orgVector", &BuildingItem::orgVector)
        .field("buildingObjs", &BuildingItem::buildingObjs, "SceneObject")
        .field("middleHeight", &BuildingItem::middleHeight)
        .field("middleNum", &BuildingItem::middleNum)
        .field("maxMiddleNum", &BuildingItem::maxMiddleNum)
        .field("isCenter", &BuildingItem::isCenter)
        .field("defultColor", &BuildingItem::defultColor)
        .field("daySprite", &BuildingItem::daySprite, "SpriteDrawable")
        .field("nightSprite", &BuildingItem::nightSprite, "SpriteDrawable");
}

// mapItem and SecMgr list the same scale and time fields separately, because each is registered
// directly on SwitchableComponent and they share no base that could carry them.
void registerMarkers(engine::TypeRegistry& types) {
    types.add<MapItem>("mapItem", "SwitchableComponent")
        .field("polygon", &MapItem::polygon, "PolygonCollider")
        .field("initScale", &MapItem::initScale)
        .field("upAniTime", &MapItem::upAniTime)
        .field("downAniTime", &MapItem::downAniTime)
        .field("upScaleRate", &MapItem::upScaleRate)
        .field("downScaleRate", &MapItem::downScaleRate)
        .field("checkPoint", &MapItem::checkPoint);
    // There are no fields or methods to register; the entry makes the type known by name, together
    // with its base.
    types.add<DepartmentArea>("DepartmentArea", "SwitchableComponent");
    types.add<SecMgr>("SecMgr", "SwitchableComponent")
        .field("checkPoint", &SecMgr::checkPoint)
        .field("initScale", &SecMgr::initScale)
        .field("upAniTime", &SecMgr::upAniTime)
        .field("downAniTime", &SecMgr::downAniTime)
        .field("upScaleRate", &SecMgr::upScaleRate)
        .field("downScaleRate", &SecMgr::downScaleRate);
    types.add<MainRay>("MainRay", "SwitchableComponent");
}

void registerDecoration(engine::TypeRegistry& types) {
    // The tiles are held as Placement references, not as SceneObject references like the building
    // parts.
    types.add<LoopMap>("LoopMap", "SwitchableComponent")
        .field("baseMaps", &LoopMap::baseMaps, "Placement")
        .field("mapWidth", &LoopMap::mapWidth)
        .field("mapHeight", &LoopMap::mapHeight)
        .field("vec", &LoopMap::vec);
    // The first method takes its name from a constant of the class, so a caller using that
    // constant cannot drift from this entry. DoFire ignores its Value, which is passed even to
    // methods that need none.
    types.add<Fireworks>("Fireworks", "SwitchableComponent")
        .method(Fireworks::kFireOver, [](Fireworks& f, const Value& v) { f.OnFireOver(v.toInt()); })
        .method("DoFire", [](Fireworks& f, const Value&) { f.DoFire(); });
    // count, currentIndex and bRest are running state, registered beside the settings, so writing
    // them shifts the manager's place in its cycle.
    types.add<FireworksManager>("FireworksManager", "SwitchableComponent")
        .field("fireworksesGroup", &FireworksManager::fireworksesGroup, "SceneObject")
        .field("groupInterval", &FireworksManager::groupInterval)
        .field("totleInterval", &FireworksManager::totleInterval)
        .field("count", &FireworksManager::count)
        .field("currentIndex", &FireworksManager::currentIndex)
        .field("bRest", &FireworksManager::bRest)
        .method("PlayFireworksGroup",
                [](FireworksManager& m, const Value&) { m.PlayFireworksGroup(); });
}

void registerMapCameras(engine::TypeRegistry& types) {
    // The relays and nowMapConfig are absent here; scripts get them from the class table in the
    // bindings.
    types.add<MapMgr>("MapMgr", "SwitchableComponent")
        .field("mapCamera", &MapMgr::mapCamera, "SceneObject")
        .field("seaCamera", &MapMgr::seaCamera, "SceneObject")
        .field("racingCamera", &MapMgr::racingCamera, "SceneObject")
        .field("nowMapIndex", &MapMgr::nowMapIndex)
        .field("dayorNight", &MapMgr::dayorNight);
    // isMove and bMapMoving are left out and reach scripts as properties instead.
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
    // Lasts for the whole run: the first call fills the registry and later calls return at once.
    // It is set before the helpers start, so a nested call would return too.
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    registerMapObj(types);
    registerBuilding(types);
    registerMarkers(types);
    registerDecoration(types);
    registerMapCameras(types);
}

}  // namespace city
