/*
 * Swaps the map shown under this object and prepares the camera for it. City, sea and racing maps
 * each load a template, clear the old children, instantiate the new field and switch camera rigs,
 * though a racing map leaves the rig to a separate call. Once the camera is ready, the script
 * dispatcher is told the map's index and kind. Night mode is remembered in dayorNight for maps
 * loaded later, and the remaining calls relay to the map objects found below this one. Components
 * known by type name are driven through the type registry.
 */
#include "map/MapMgr.h"

#include <utility>
#include <vector>

#include "core/startup/Services.h"
#include "engine/render/Camera.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/tween/CameraTweens.h"
#include "engine/tween/TweenRunner.h"
#include "map/CameraForMap.h"
#include "map/MapObj.h"
#include "resources/ResourceManager.h"
#include "script/LuaTouchDispatcher.h"
#include "sea/SeaMapObj.h"

namespace city {
namespace {

// The instance whose awake ran last; inst() gives null until one has.
engine::Ref<MapMgr> current;

// Calls a registered method by name; false when the type has none.
bool callNamed(engine::Component& component, std::string_view method,
               const engine::Value& argument = {}) {
    const engine::TypeInfo* info = component.typeInfo();
    const engine::MethodInfo* found = info ? info->findMethod(method) : nullptr;
    if (!found) return false;
    found->call(component, argument);
    return true;
}

// Sets a registered field by name; false when the type has no such field or the field has no
// setter.
bool setNamed(engine::Component& component, std::string_view field, const engine::Value& value) {
    const engine::TypeInfo* info = component.typeInfo();
    const engine::FieldInfo* found = info ? info->findField(field) : nullptr;
    if (!found || !found->set) return false;
    found->set(component, value);
    return true;
}

// A missing field reads as empty text, the same as a field whose text is empty.
std::string textOf(const engine::Component& component, std::string_view field) {
    const engine::TypeInfo* info = component.typeInfo();
    const engine::FieldInfo* found = info ? info->findField(field) : nullptr;
    return found ? found->get(component).toString() : std::string();
}

void setActive(const engine::Ref<engine::SceneObject>& rig, bool active) {
    if (rig) rig->setActive(active);
}

}  // namespace

MapMgr* MapMgr::inst() {
    return current.get();
}

void MapMgr::awake() {
    current = engine::Ref<MapMgr>(this);
}

// Without a ResourceManager the callback still runs, at once and with null, so callbacks must
// accept null. The check of self before then is what lets callers capture a plain this.
void MapMgr::load(const std::string& url, Loaded then) {
    auto* resources = Services::get<ResourceManager>();
    if (!resources) {
        engine::log::error("MapMgr: no ResourceManager to load {}", url);
        then(nullptr);
        return;
    }
    engine::Ref<MapMgr> self(this);
    resources->LoadPrefab(url, [self, then = std::move(then)](engine::Ref<engine::Object> loaded) {
        if (self) then(std::move(loaded));
    });
}

engine::SceneObject* MapMgr::place(const engine::Ref<engine::Object>& loaded) {
    auto* templ = dynamic_cast<engine::ObjectTemplate*>(loaded.get());
    return templ ? templ->instantiate(&placement()) : nullptr;
}

void MapMgr::applyNight(engine::SceneObject& field) const {
    if (auto* map = field.getComponent<MapObj>()) map->SetDayOrNight(dayorNight == 1);
}

void MapMgr::RemoveLastMap() {
    std::vector<engine::SceneObject*> children;
    // The children are copied first because detaching changes the list being walked.
    for (const auto& child : sceneObject().children())
        children.push_back(child.get());
    for (engine::SceneObject* child : children) {
        // Detaching takes the old map out of this object's children at once, so searches below it
        // meet the new map alone.
        child->detachFromParent();
        engine::destroy(*child);
    }
}

void MapMgr::switchRigs(MapType kind) {
    // One kind is active at a time: choosing a rig also turns the other two off.
    setActive(mapCamera, kind == kCityMap);
    setActive(seaCamera, kind == kSeaMap);
    setActive(racingCamera, kind == kRacingMap);
}

void MapMgr::SetNowMap(int mapId, float mapHeight, float mapWidth, const std::string& url,
                       float minScale, float maxScale, float minScaleExtremity,
                       float maxScaleExtremity, float defaultScale) {
    // Scripts are told a zero-based index, so map id 3 is reported as 2.
    nowMapIndex = mapId - 1;
    // The parameters give height before width, while MapConfig starts with width; the order here
    // follows the struct.
    nowMapConfig = MapConfig{url,      mapWidth,          mapHeight,         minScale,
                             maxScale, minScaleExtremity, maxScaleExtremity, defaultScale};
    RemoveLastMap();
    LoadNowMap();
}

void MapMgr::LoadNowMap() {
    load(nowMapConfig.url, [this](engine::Ref<engine::Object> loaded) {
        // A failed load places no field, yet the camera is still set up from nowMapConfig.
        if (engine::SceneObject* field = place(loaded)) applyNight(*field);
        SetMapCamera();
    });
}

void MapMgr::SetMapCamera() {
    // The rigs switch before the main camera is looked up, so the lookup sees the city rig active.
    switchRigs(kCityMap);
    engine::Camera* main = engine::Camera::main();
    auto* controller = main ? main->sceneObject().getComponent<CameraForMap>() : nullptr;
    if (!controller) return;
    controller->SetNowMapConfig(nowMapConfig);
    const float defaultScale = nowMapConfig.defaultScale;
    // The opening size is a little closer than the default but kept within the controller's
    // limits, which is why the config is handed over first. With limits 8 to 12, a computed 7
    // opens at 8.
    float opening = defaultScale - kOpeningZoom;
    if (opening < controller->minScale) opening = controller->minScale;
    if (opening > controller->maxScale) opening = controller->maxScale;
    // The camera starts where the view at the default size fits the map.
    main->setOrthographicSize(defaultScale);
    controller->HandleBoundaryAndPosImmediately(0.0f);
    // The position was settled at the default size above; the view now starts at the opening size
    // and eases back to the default.
    main->setOrthographicSize(opening);
    if (engine::tween::TweenRunner::currentOrNull())
        engine::tween::orthoSizeTo(*main, defaultScale, kOpeningSeconds);
    else
        main->setOrthographicSize(defaultScale);
    // This runs for the same time as the zoom, so the bounds are followed while the view size
    // changes.
    startRoutine(controller->HandleBoundaryAndPos(0.0f, 0.0f, kOpeningSeconds));
    DispaterOnSetMapFinished(kCityMap);
}

void MapMgr::LoadSeaMap(const std::string& url, int moveSpeed) {
    load(url, [this, moveSpeed](engine::Ref<engine::Object> loaded) {
        // The old map is removed after the template is known to be usable, so a failed load leaves
        // the current map in place.
        auto* templ = dynamic_cast<engine::ObjectTemplate*>(loaded.get());
        if (!templ) return;
        // Sea and racing maps have no city index and are reported as -1.
        nowMapIndex = -1;
        RemoveLastMap();
        // The field is created without a parent, so it joins the map tree after its SeaMapObj has
        // been found.
        engine::SceneObject* field = templ->instantiate();
        if (!field) return;
        auto* sea = field->getComponent<SeaMapObj>();
        if (!sea) {
            // Not a sea map: nothing of it stays in the scene.
            engine::destroy(*field);
            return;
        }
        field->setParent(&sceneObject(), false);
        applyNight(*field);
        SetSeaMapCamera(*sea, moveSpeed);
    });
}

void MapMgr::SetSeaMapCamera(SeaMapObj& seaMap, int moveSpeed) {
    switchRigs(kSeaMap);
    engine::Camera* main = engine::Camera::main();
    if (!main) return;
    const engine::SceneObject& rig = main->sceneObject();
    if (engine::Component* fog = rig.getComponent(kFogType)) callNamed(*fog, "Reinitialize");
    engine::Component* seaCameraComponent = rig.getComponent(kSeaCameraType);
    if (!seaCameraComponent) return;
    // The map and the speed are set before SetShipDir is called, so that call finds both in place.
    // Names the type lacks are skipped, as the results are not checked.
    setNamed(*seaCameraComponent, "seaMapObj", engine::Value(engine::Ref<SeaMapObj>(seaMap)));
    setNamed(*seaCameraComponent, "movementSpeed", engine::Value(static_cast<float>(moveSpeed)));
    callNamed(*seaCameraComponent, "SetShipDir");
    DispaterOnSetMapFinished(kSeaMap);
}

void MapMgr::LoadRacingMap(const std::string& url1, const std::string& url2) {
    load(url1, [this, url2](engine::Ref<engine::Object> loaded) {
        auto* templ = dynamic_cast<engine::ObjectTemplate*>(loaded.get());
        if (!templ) return;
        nowMapIndex = -1;
        RemoveLastMap();
        engine::SceneObject* field = templ->instantiate(&placement());
        if (!field) return;
        // The track gets its own address from url2. Neither the rig switch nor the finished event
        // happens here; both wait for SetRacingMapCamera.
        if (engine::Component* track = field->findComponent(kTrackType, true))
            callNamed(*track, "LoadTrack", engine::Value(url2));
    });
}

engine::Component* MapMgr::SetRacingMapCamera() {
    switchRigs(kRacingMap);
    DispaterOnSetMapFinished(kRacingMap);
    // The result is null when no racing camera is set, although the finished event has gone out by
    // then.
    return racingCamera ? racingCamera->findComponent(kRacingCameraType, true) : nullptr;
}

void MapMgr::DispaterOnSetMapFinished(int mapType) {
    if (auto* dispatcher = sceneObject().getComponent<LuaTouchDispatcher>())
        dispatcher->dispaterOnSetMapFinished(nowMapIndex, mapType);
}

void MapMgr::SetMapToNight(int value) {
    // Storing the value lets applyNight give it to fields placed later. Night is exactly 1; other
    // values mean day.
    dayorNight = value;
    for (MapObj* map : sceneObject().getComponentsInChildren<MapObj>(true))
        map->SetDayOrNight(dayorNight == 1);
}

void MapMgr::SetFlag(const std::string& url) {
    for (MapObj* map : sceneObject().getComponentsInChildren<MapObj>(true))
        map->SetFlag(url);
}

void MapMgr::SetFlagPole(const std::string& url) {
    for (MapObj* map : sceneObject().getComponentsInChildren<MapObj>(true))
        map->SetFlagPole(url);
}

void MapMgr::SetHomeBuilding(const std::string& url) {
    for (MapObj* map : sceneObject().getComponentsInChildren<MapObj>(true))
        map->SetHomeBuilding(url);
}

SeaMapObj* MapMgr::seaMap() const {
    return sceneObject().findComponent<SeaMapObj>(false);
}

// True means a sea map was there and the load was requested, not that the marker has appeared.
bool MapMgr::AddNpcObjToMap(float x, float y, const std::string& url, const std::string& keyId,
                            const std::string& name, bool hasOpen) {
    SeaMapObj* sea = seaMap();
    if (!sea) return false;
    engine::Ref<SeaMapObj> seaRef(sea);
    load(url, [seaRef, x, y, keyId, name, hasOpen](engine::Ref<engine::Object> loaded) {
        auto* templ = dynamic_cast<engine::ObjectTemplate*>(loaded.get());
        // The sea map may have been replaced while the template loaded, so it and its npc parent
        // are tested again.
        if (!templ || !seaRef || !seaRef->npc) return;
        engine::SceneObject* marker = templ->instantiate();
        if (!marker) return;
        if (engine::Component* npc = marker->getComponent(kSeaNpcType)) {
            callNamed(*npc, "SetNpcId", engine::Value(keyId));
            callNamed(*npc, "setNpcOpen", engine::Value(hasOpen));
            callNamed(*npc, "SetNpcName", engine::Value(name));
        }
        marker->setParent(seaRef->npc.get(), false);
        // The position is set after the parent, so x and y count from the npc object rather than
        // from the world origin.
        marker->placement().setLocalPosition({x, y, 0.0f});
    });
    return true;
}

engine::Component* MapMgr::seaNpc(const std::string& keyId) const {
    SeaMapObj* sea = seaMap();
    if (!sea) return nullptr;
    // The first component whose npcId matches wins, so with duplicate ids the delete and change
    // calls act on one marker. A marker still loading is not found.
    for (engine::Component* component :
         sea->sceneObject().getComponentsInChildren<engine::Component>(false))
        if (component->isType(kSeaNpcType) && textOf(*component, "npcId") == keyId)
            return component;
    return nullptr;
}

bool MapMgr::DelNpcObjToMap(const std::string& keyId) {
    engine::Component* npc = seaNpc(keyId);
    if (!npc) return false;
    engine::SceneObject& marker = npc->sceneObject();
    // Detached first, the marker can no longer be found by seaNpc, even by a call made straight
    // after this one.
    marker.detachFromParent();
    engine::destroy(marker);
    return true;
}

bool MapMgr::ChangeNpcObjToMap(const std::string& keyId, bool hasOpen) {
    engine::Component* npc = seaNpc(keyId);
    if (!npc) return false;
    callNamed(*npc, "setNpcOpen", engine::Value(hasOpen));
    return true;
}

bool MapMgr::AddStopMovePos(int x, int y, const std::string& npcId) {
    SeaMapObj* sea = seaMap();
    // False covers both a missing sea map and a refusal by the map itself.
    return sea && sea->AddStopMovePos(x, y, npcId);
}

bool MapMgr::RemoveStopMovePos(const std::string& npcId) {
    SeaMapObj* sea = seaMap();
    return sea && sea->RemoveStopMovePos(npcId);
}

void MapMgr::AddMarkPos(int x, int y) {
    // Without a sea map this call and the two below do nothing and report nothing.
    if (SeaMapObj* sea = seaMap()) sea->AddObstacle(x, y);
}

void MapMgr::CleareObstacle() {
    if (SeaMapObj* sea = seaMap()) sea->CleareObstacle();
}

void MapMgr::ShowRandomEvent(int index) {
    if (SeaMapObj* sea = seaMap()) sea->ShowRandomEvent(index);
}

}  // namespace city
