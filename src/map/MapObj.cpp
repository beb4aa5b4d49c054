/*
 * Applies day or night, the home building and the flag to one map. A new home building is loaded
 * through the resource manager, replaces the container's children once its template arrives, and
 * takes the state held in isNight. Parts that are not set are skipped.
 */
#include "map/MapObj.h"

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/scene/Value.h"
#include "map/FlagObj.h"
#include "map/HomeBuildingItem.h"
#include "map/MapResources.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

// The traffic component is looked up by name: maps without traffic skip it.
void setCarLight(engine::SceneObject& map, int on) {
    engine::Component* npc = map.findComponent("NpcManager", true);
    if (!npc || !npc->typeInfo()) return;
    if (const engine::MethodInfo* call = npc->typeInfo()->findMethod("SetCarLight"))
        call->call(*npc, engine::Value(on));
}

HomeBuildingItem* homeItemBelow(const engine::SceneObject& container) {
    return container.findComponent<HomeBuildingItem>(true);
}

}  // namespace

void MapObj::SetDayOrNight(bool value) {
    if (nightObj) {
        nightObj->setActive(value);
        isNight = value;
    }
    setCarLight(sceneObject(), value ? 1 : 0);
    if (homeBuilding)
        if (HomeBuildingItem* home = homeItemBelow(*homeBuilding)) home->SetBuildToNight(value);
}

void MapObj::SetHomeBuilding(const std::string& url) {
    // homeBuildUrl changes on arrival or removal, not on request, so this test compares with the
    // building on show.
    if (!homeBuilding || url == homeBuildUrl) return;
    if (url.size() <= 1) {
        homeBuildUrl = url;
        clearHomeBuilding();
        return;
    }
    ResourceManager* resources = mapResources();
    if (!resources) return;
    // The load may answer after this map is gone, so the callback holds a Ref and tests it.
    engine::Ref<MapObj> self(this);
    resources->LoadPrefab(url, [self, url](engine::Ref<engine::Object> loaded) {
        if (self) self->placeHomeBuilding(url, std::move(loaded));
    });
}

void MapObj::placeHomeBuilding(const std::string& url, engine::Ref<engine::Object> loaded) {
    auto prefab = loaded.as<engine::ObjectTemplate>();
    // A failed load or an asset of another type ends here, and the old building and its address
    // stay.
    if (!prefab || !homeBuilding) return;
    homeBuildUrl = url;
    const auto& children = homeBuilding->children();
    for (size_t i = children.size(); i-- > 0;)
        engine::destroy(*children[i]);
    engine::SceneObject* instance = prefab->instantiate(&homeBuilding->placement());
    if (!instance) return;
    instance->placement().setLocalPosition(glm::vec3(0.0f));
    // The new instance missed earlier switches, so it is given the current state.
    if (auto* home = instance->getComponent<HomeBuildingItem>()) home->SetBuildToNight(isNight);
}

void MapObj::clearHomeBuilding() {
    const auto& children = homeBuilding->children();
    // Walks from the last child because detaching shortens the list: three children go as 2, 1, 0.
    for (size_t i = children.size(); i-- > 0;) {
        engine::SceneObject& child = *children[i];
        child.detachFromParent();
        engine::destroyNow(child);
    }
}

void MapObj::SetFlag(const std::string& url) {
    if (!flag) return;
    if (auto* item = flag->getComponent<FlagObj>()) item->SetFlag(url);
}

void MapObj::SetFlagPole(const std::string& url) {
    if (!flag) return;
    if (auto* item = flag->getComponent<FlagObj>()) item->SetFlagPole(url);
}

}  // namespace city
