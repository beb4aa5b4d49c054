/*
 * Prepares a map building for display and hit testing, then changes its colour, position, images,
 * flag and click shape on request. start() picks one of two layouts: a single shopBuilding, or
 * floors where surplus middle pieces are destroyed and the roof is lowered. Both fill
 * buildingObjs, the part list that colouring, moving and click tests use. SetShopLv() therefore
 * has to come before start(), which also looks up the day and night sprites.
 */
#include "map/BuildingItem.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "engine/scene/Placement.h"
#include "map/MapColor.h"
#include "map/MapScreen.h"

namespace city {
namespace {

constexpr std::string_view kFloorPrefix = "middle";

// The floor number n of a child named "middle" + n in decimal, or none.
std::optional<int32_t> floorNumber(const std::string& name) {
    if (!name.starts_with(kFloorPrefix)) return std::nullopt;
    const std::string_view digits = std::string_view(name).substr(kFloorPrefix.size());
    int32_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // An empty or overflowing number, or trailing characters as in "middle2a", is rejected.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // "middle02" is not floor 2's name.
    if (std::to_string(n) != digits) return std::nullopt;
    return n;
}

// The first child of each floor number in (kept, highest]; found by walking
// the children, so a large floor count in a template costs nothing.
std::vector<engine::SceneObject*> floorsAbove(const engine::SceneObject& building, int32_t kept,
                                              int32_t highest) {
    std::map<int32_t, engine::SceneObject*> floors;
    for (const auto& child : building.children()) {
        const std::optional<int32_t> n = floorNumber(child->name());
        // emplace leaves an existing key alone, which is what keeps the first child when a number
        // repeats.
        if (n && *n > kept && *n <= highest) floors.emplace(*n, child.get());
    }
    std::vector<engine::SceneObject*> out;
    for (const auto& [n, floor] : floors)
        out.push_back(floor);
    return out;
}

// A missing sprite reports the ceiling, so it never lowers the minimum taken in SetBuildToNight().
int imageOrder(const engine::Ref<engine::SpriteDrawable>& sprite) {
    return sprite ? sprite->drawOrder() : BuildingItem::kMaxImageOrder;
}

}  // namespace

void BuildingItem::start() {
    buildingObjs.clear();
    if (shopBuilding)
        startSinglePiece();
    else
        startFloors();
    // Runs after the layout step because it colours whatever is in buildingObjs; an empty default
    // gives white.
    SetColor(defultColor.empty() ? "#FFFFFF" : defultColor);
    if (dayObj) daySprite = dayObj->getComponent<engine::SpriteDrawable>();
    if (nightObj) nightSprite = nightObj->getComponent<engine::SpriteDrawable>();
}

void BuildingItem::startSinglePiece() {
    polygon = shopBuilding->getComponent<engine::PolygonCollider>();
    box = shopBuilding->getComponent<engine::BoxCollider>();
    orgVector = shopBuilding->placement().localPosition();
    buildingObjs.push_back(shopBuilding);
}

void BuildingItem::startFloors() {
    if (building_bottom) {
        polygon = building_bottom->getComponent<engine::PolygonCollider>();
        orgVector = building_bottom->placement().localPosition();
    }
    for (engine::SceneObject* floor : floorsAbove(sceneObject(), middleNum, maxMiddleNum)) {
        // Detached first so the walk over the active tree below no longer meets this floor.
        floor->detachFromParent();
        engine::destroy(*floor);
    }
    if (building_roof) {
        engine::Placement& roof = building_roof->placement();
        glm::vec3 at = roof.localPosition();
        // One middleHeight for each unused floor: with a maximum of 8, 3 wanted and 0.15 each, the
        // roof drops 0.75. The subtraction is done in 64 bits so a very negative middleNum cannot
        // overflow it.
        at.y -= middleHeight * static_cast<float>(int64_t{maxMiddleNum} - middleNum);
        roof.setLocalPosition(at);
    }
    for (engine::SceneObject* part : activeTree(sceneObject()))
        buildingObjs.emplace_back(part);
    SetColor("#FFFFFF");
}

void BuildingItem::SetColor(const std::string& colorString) {
    const glm::vec4 color = MapColor::parseOrClear(colorString);
    for (const auto& part : buildingObjs) {
        if (!part) continue;
        for (auto* sprite : part->getComponentsInChildren<engine::SpriteDrawable>(false))
            sprite->color = color;
    }
}

void BuildingItem::SetToCenterPos(bool centre) {
    isCenter = centre;
    ShowPos();
}

void BuildingItem::ShowPos() {
    if (shopBuilding) {
        // A single piece is set to an absolute position, so repeating a call changes nothing; the
        // floors below are shifted relative to where they stand.
        shopBuilding->placement().setLocalPosition(isCenter ? glm::vec3(0.0f) : orgVector);
        return;
    }
    const glm::vec3 offset = isCenter ? -orgVector : orgVector;
    for (const auto& part : buildingObjs)
        if (part) part->placement().setLocalPosition(part->placement().localPosition() + offset);
}

// Tries the current polygon, then the polygon of each part, then the box. A point that cannot be
// mapped to the world is a miss and leaves checkPoint as it was.
bool BuildingItem::Isclick(const glm::vec3& pos) {
    const auto point = mainWorldPoint(pos);
    if (!point) return false;
    checkPoint = *point;
    if (polygon && polygon->colliderAt(checkPoint)) return true;
    for (const auto& part : buildingObjs) {
        if (!part) continue;
        if (auto* shape = part->getComponent<engine::PolygonCollider>())
            if (shape->colliderAt(checkPoint)) return true;
    }
    return boxContains(checkPoint);
}

bool BuildingItem::IsClickBox(const glm::vec3& pos) {
    const auto point = mainWorldPoint(pos);
    if (!point) return false;
    checkPoint = *point;
    return boxContains(checkPoint);
}

bool BuildingItem::boxContains(glm::vec2 point) const {
    return box && box->isRunning() && box->colliderAt(point);
}

void BuildingItem::SetShopLv(int32_t floors) {
    // Only the top is capped: 12 with a maximum of 8 gives 8, and start() then removes no floor.
    middleNum = std::min(floors, maxMiddleNum);
}

void BuildingItem::SetBuildEffect(bool value) {
    if (buildingEffext) buildingEffext->setActive(value);
}

void BuildingItem::SetBuildToNight(bool value) {
    // Both images share the lower of their two orders, so switching between them keeps the drawing
    // depth: 120 and 80 both become 80.
    const int order = std::min({imageOrder(daySprite), imageOrder(nightSprite), kMaxImageOrder});
    if (daySprite) daySprite->setDrawOrder(order);
    if (nightSprite) nightSprite->setDrawOrder(order);
    if (dayObj) dayObj->setActive(!value);
    if (nightObj) nightObj->setActive(value);
}

void BuildingItem::SetFlag(const std::string& url) {
    if (!flag) return;
    flag->sceneObject().setActive(true);
    flag->SetFlag(url);
}

void BuildingItem::SetFlagPole(const std::string& url) {
    if (!flag) return;
    flag->sceneObject().setActive(true);
    flag->SetFlagPole(url);
}

void BuildingItem::SetFlagShow(bool value) {
    if (flag) flag->sceneObject().setActive(value);
}

void BuildingItem::SetToNomalPolygon() {
    // Without a shopBuilding the current polygon stays.
    if (shopBuilding) polygon = shopBuilding->getComponent<engine::PolygonCollider>();
}

void BuildingItem::ResetPolygon(int value) {
    const int n = static_cast<int>(buildingPolygon.size());
    if (n == 0) return;
    const bool chosen = value >= 0 && value < n;
    // The chosen entry is only left alone, not switched on; an out-of-range value switches off all
    // but the last.
    for (int i = 0; i + 1 < n; ++i)
        if (i != value && buildingPolygon[i]) buildingPolygon[i]->setActive(false);
    if (!chosen || !buildingPolygon[value]) {
        SetToNomalPolygon();
        return;
    }
    auto* shape = buildingPolygon[value]->getComponent<engine::PolygonCollider>();
    if (!shape) {
        SetToNomalPolygon();
        return;
    }
    polygon = shape;
}

}  // namespace city
