#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "map/FlagObj.h"

namespace city {

// A building of a city map: a single piece (shopBuilding) or floors (a
// ground floor, middle floors "middle1".."middleN" and a roof). Its floors
// are fixed at start; it tints its parts, switches its day and night images
// and tests taps against its hit areas.
class BuildingItem : public engine::SwitchableComponent {
public:
    // Draw orders above this are not used for the day and night images.
    static constexpr int kMaxImageOrder = 99999;

    engine::Ref<engine::SceneObject> buildingEffext;
    engine::Ref<engine::SceneObject> shopBuilding;
    engine::Ref<engine::SceneObject> building_bottom;
    engine::Ref<engine::SceneObject> building_middle;
    engine::Ref<engine::SceneObject> building_roof;
    engine::Ref<engine::SceneObject> dayObj;
    engine::Ref<engine::SceneObject> nightObj;
    engine::Ref<FlagObj> flag;
    // The last entry is never switched off.
    std::vector<engine::Ref<engine::SceneObject>> buildingPolygon;
    engine::Ref<engine::PolygonCollider> polygon;
    engine::Ref<engine::BoxCollider> box;
    glm::vec2 checkPoint{0.0f};
    glm::vec3 orgVector{0.0f};
    std::vector<engine::Ref<engine::SceneObject>> buildingObjs;
    float middleHeight = 0.15f;
    int32_t middleNum = 1;
    int32_t maxMiddleNum = 8;
    bool isCenter = false;
    std::string defultColor;
    engine::Ref<engine::SpriteDrawable> daySprite;
    engine::Ref<engine::SpriteDrawable> nightSprite;

    void start() override;
    unsigned frameHooks() const override { return 0; }

    void SetColor(const std::string& colorString);
    void SetToCenterPos(bool centre);
    // Screen pixels; the world point is kept in checkPoint.
    bool Isclick(const glm::vec3& pos);
    bool IsClickBox(const glm::vec3& pos);
    // Takes effect when the building starts.
    void SetShopLv(int32_t floors);
    void SetBuildEffect(bool value);
    void SetBuildToNight(bool value);
    void SetFlag(const std::string& url);
    void SetFlagPole(const std::string& url);
    void SetFlagShow(bool value);
    void SetToNomalPolygon();
    void ResetPolygon(int value);

private:
    void startSinglePiece();
    void startFloors();
    void ShowPos();
    bool boxContains(glm::vec2 point) const;
};

}  // namespace city
