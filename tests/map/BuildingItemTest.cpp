// Buildings: taps told apart from the building beside, floors fixed at start,
// tint, day and night images and the alternative hit areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapSceneFixture.h"
#include "engine/render/SpriteDrawable.h"
#include "map/BuildingItem.h"

namespace city::test {
namespace {

// "towerA": a floored building at x = -1.5 whose ground floor covers world
// x -2.5..-0.5, y -1..1; eight middle floors 0.15 apart, the roof at 1.2.
// "shopB": a single piece at x = 0.6 covering x -0.4..1.6, y -1..1.
constexpr const char* kTwoBuildings = R"({"objects": [
  {"name": "towerA", "position": [-1.5, 0, 0],
   "components": [{"type": "BuildingItem", "fields": {"middleNum": 3,
      "building_bottom": {"ref": "towerA/bottom"}, "building_roof": {"ref": "towerA/roof"},
      "dayObj": {"ref": "towerA/day"}, "nightObj": {"ref": "towerA/night"},
      "defultColor": "#FF000080"}}],
   "children": [
     {"name": "bottom", "components": [{"type": "SpriteDrawable"},
        {"type": "PolygonCollider", "fields": {"points": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}}]},
     {"name": "middle1", "position": [0, 0.15, 0], "components": [{"type": "SpriteDrawable"}]},
     {"name": "middle2", "position": [0, 0.3, 0]},
     {"name": "middle3", "position": [0, 0.45, 0]},
     {"name": "middle4", "position": [0, 0.6, 0]},
     {"name": "middle5", "position": [0, 0.75, 0]},
     {"name": "middle6", "position": [0, 0.9, 0]},
     {"name": "middle7", "position": [0, 1.05, 0]},
     {"name": "middle8", "position": [0, 1.2, 0]},
     {"name": "roof", "position": [0, 1.35, 0], "components": [{"type": "SpriteDrawable"}]},
     {"name": "day", "components": [{"type": "SpriteDrawable", "fields": {"drawOrder": 40}}]},
     {"name": "night", "active": false,
      "components": [{"type": "SpriteDrawable", "fields": {"drawOrder": 25}}]}]},
  {"name": "shopB", "position": [0.6, 0, 0],
   "components": [{"type": "BuildingItem", "fields": {"shopBuilding": {"ref": "shopB/piece"},
      "buildingPolygon": [{"ref": "shopB/area0"}, {"ref": "shopB/area1"}, {"ref": "shopB/area2"}]}}],
   "children": [
     {"name": "piece", "position": [0, 0, 0], "components": [{"type": "SpriteDrawable"},
        {"type": "PolygonCollider", "fields": {"points": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}}]},
     {"name": "area0", "components": [{"type": "PolygonCollider",
        "fields": {"points": [[3, 3], [4, 3], [4, 4]]}}]},
     {"name": "area1"},
     {"name": "area2"}]}]})";

class BuildingItemTest : public MapSceneFixture {
protected:
    BuildingItemTest() {
        addToMap(kTwoBuildings);
        // One frame runs the buildings' start work, so floors, roof and first tint are settled
        // before a test reads them.
        runtime_.step(kFrame);
        towerA_ = &building("towerA");
        shopB_ = &building("shopB");
    }

    BuildingItem& building(const std::string& name) {
        auto* object = runtime_.scene().findByPath("mapMgr/" + name);
        EXPECT_NE(object, nullptr) << name;
        return *object->getComponent<BuildingItem>();
    }
    // part has to name a child that carries a SpriteDrawable, which middle2 for one does not: no
    // link of the chain is checked.
    static glm::vec4 tintOf(const BuildingItem& b, const std::string& part) {
        return b.sceneObject()
            .placement()
            .find(part)
            ->sceneObject()
            .getComponent<engine::SpriteDrawable>()
            ->color;
    }

    BuildingItem* towerA_ = nullptr;
    BuildingItem* shopB_ = nullptr;
};

TEST_F(BuildingItemTest, ATapHitsOnlyTheBuildingUnderIt) {
    // Each tap asks both buildings, and hits are joined with +, so a tap claimed by both would
    // read towerA+shopB and match no expected name.
    lua_->DoString(R"(
        taps = {}
        function onTap(pos)
            local hits = {}
            for _, name in ipairs({'towerA', 'shopB'}) do
                local b = SceneObject.Find('mapMgr/' .. name):GetComponent('BuildingItem')
                if b:Isclick(pos) then hits[#hits + 1] = name end
            end
            taps[#taps + 1] = #hits > 0 and table.concat(hits, '+') or '-'
        end)");
    // The footprints end at x = -0.5 and begin again at x = -0.4, so -0.45 falls in the gap
    // between them. The last point lies above the ground floor's top edge at y = 1: the tower's
    // upper parts don't count for taps.
    const std::vector<std::pair<glm::vec2, const char*>> cases = {
        {{-0.6f, 0.0f}, "towerA"}, {{-2.4f, 0.9f}, "towerA"}, {{-0.3f, 0.0f}, "shopB"},
        {{1.5f, -0.9f}, "shopB"},  {{-0.45f, 0.0f}, "-"},     {{2.0f, 0.0f}, "-"},
        {{-1.5f, 1.2f}, "-"},
    };
    for (const auto& [world, expected] : cases) {
        // Cleared for each case, so the joined text equals the expected entry only if the tap was
        // reported exactly once.
        lua_->DoString("taps = {}");
        tapAt(screenOf(world));
        EXPECT_EQ(lua_->DoString("return table.concat(taps, ' ')").at(0).asString(), expected)
            << "tap at " << world.x << "," << world.y;
    }
    // checkPoint keeps the last point tested, even on a miss: it holds the final case, in world
    // units.
    EXPECT_NEAR(shopB_->checkPoint.x, -1.5f, 1e-3f);
    EXPECT_NEAR(shopB_->checkPoint.y, 1.2f, 1e-3f);
}

TEST_F(BuildingItemTest, UnkeptFloorsGoAndTheRoofDrops) {
    const engine::Placement& tower = towerA_->sceneObject().placement();
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(tower.find("middle" + std::to_string(n)) != nullptr, n <= 3) << n;
    // middleNum is 3, so five floors of 0.15 are gone and the roof comes down by 0.75 to 0.6, one
    // step above middle3 at 0.45.
    EXPECT_NEAR(tower.find("roof")->localPosition().y, 1.35f - 0.75f, 1e-5f);
    EXPECT_EQ(towerA_->polygon.get(),
              tower.find("bottom")->sceneObject().getComponent<engine::PolygonCollider>());
}

TEST_F(BuildingItemTest, OnlyChildrenNamedAsFloorsInRangeGo) {
    // A name counts as a floor only in plain decimal spelling and within maxMiddleNum: 02, -3, x
    // and a missing number don't qualify, and 99999999999 is past the limit. 2147483647 is the
    // largest 32-bit int and equals the limit set below, so it tests the upper edge.
    auto& building = engine::SceneObject::create("odd");
    for (const char* name : {"middle1", "middle2", "middle02", "middle-3", "middle", "middlex",
                             "middle2147483647", "middle99999999999", "roof"})
        engine::SceneObject::create(name, &building.placement());
    auto& item = building.addComponent<BuildingItem>();
    item.maxMiddleNum = 2147483647;
    runtime_.step(kFrame);
    std::string kept;
    for (const auto& child : building.children())
        kept += child->name() + " ";
    EXPECT_EQ(kept, "middle1 middle02 middle-3 middle middlex middle99999999999 roof ")
        << "only the names of floors 2 and 2147483647 go";
}

TEST_F(BuildingItemTest, FloorsBeyondTheTemplateAreCapped) {
    BuildingItem& item = engine::SceneObject::create("late").addComponent<BuildingItem>();
    // Levels above 8 are cut to 8, the number of middle floors towerA is declared with; a later,
    // lower call takes effect as given. The object has no parts and no frame is run, so only the
    // stored number is tested.
    item.SetShopLv(12);
    EXPECT_EQ(item.middleNum, 8);
    item.SetShopLv(2);
    EXPECT_EQ(item.middleNum, 2);
}

TEST_F(BuildingItemTest, TintsEveryActivePart) {
    // Each pair of hex digits is divided by 255: in #FF000080 the last pair, 80, is 128 and gives
    // the alpha. shopB names no colour and stays white.
    EXPECT_EQ(tintOf(*towerA_, "bottom"), glm::vec4(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(tintOf(*towerA_, "roof"), glm::vec4(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(tintOf(*shopB_, "piece"), glm::vec4(1.0f));
    // Six digits imply full alpha, three are doubled, so #F00 equals #FF0000, and the capital in
    // Navy doesn't matter. Text that can't be read gives all zeros, including a wrong digit count
    // as in #12345.
    const std::vector<std::pair<std::string, glm::vec4>> colours = {
        {"#00FF00", {0, 1, 0, 1}}, {"#0000ff40", {0, 0, 1, 64 / 255.0f}}, {"#F00", {1, 0, 0, 1}},
        {"white", {1, 1, 1, 1}},   {"Navy", {0, 0, 128 / 255.0f, 1}},     {"#GG0000", {0, 0, 0, 0}},
        {"#12345", {0, 0, 0, 0}},  {"no colour", {0, 0, 0, 0}},
    };
    for (const auto& [text, expected] : colours) {
        // Navy comes just before the unreadable texts, so the first zero result shows that a bad
        // text replaces the colour already set instead of leaving it.
        towerA_->SetColor(text);
        EXPECT_EQ(tintOf(*towerA_, "middle1"), expected) << text;
    }
}

TEST_F(BuildingItemTest, NightImagesShareTheSmallerDrawOrder) {
    // The declared draw orders are 40 for day and 25 for night; both images end up with 25.
    towerA_->SetBuildToNight(true);
    EXPECT_EQ(towerA_->daySprite->drawOrder(), 25);
    EXPECT_EQ(towerA_->nightSprite->drawOrder(), 25);
    EXPECT_FALSE(towerA_->dayObj->isActive());
    EXPECT_TRUE(towerA_->nightObj->isActive());
    towerA_->SetBuildToNight(false);
    EXPECT_TRUE(towerA_->dayObj->isActive());
    EXPECT_FALSE(towerA_->nightObj->isActive());
}

TEST_F(BuildingItemTest, CentringMovesPartsRelativelyOrPlacesThePiece) {
    shopB_->sceneObject().placement().find("piece")->setLocalPosition({0.5f, 0.25f, 0});
    shopB_->orgVector = {0.5f, 0.25f, 0};
    // With a shopBuilding the call sets an absolute position: the origin when true, orgVector when
    // false.
    shopB_->SetToCenterPos(true);
    EXPECT_EQ(shopB_->shopBuilding->placement().localPosition(), glm::vec3(0.0f));
    shopB_->SetToCenterPos(false);
    EXPECT_EQ(shopB_->shopBuilding->placement().localPosition(), glm::vec3(0.5f, 0.25f, 0));

    towerA_->orgVector = {0.0f, 0.5f, 0};
    const engine::Placement& roof = *towerA_->sceneObject().placement().find("roof");
    const float before = roof.localPosition().y;
    // A building without one moves its parts by orgVector from where they stand, so calls add up:
    // two of 0.5 lower the roof by 1.0.
    towerA_->SetToCenterPos(true);
    towerA_->SetToCenterPos(true);
    EXPECT_NEAR(roof.localPosition().y, before - 1.0f, 1e-5f);
}

TEST_F(BuildingItemTest, AlternativeAreasKeepTheLastAndFallBack) {
    // One digit per area in list order, 1 for active, so 101 means only the middle one is hidden.
    auto shown = [this] {
        std::string out;
        for (const auto& area : shopB_->buildingPolygon)
            out += area->isActive() ? '1' : '0';
        return out;
    };
    auto* piece = shopB_->shopBuilding->getComponent<engine::PolygonCollider>();
    // Area 1 is hidden as it is neither chosen nor last; the last area stays active whichever
    // index is asked for.
    shopB_->ResetPolygon(0);
    EXPECT_EQ(shown(), "101");
    EXPECT_EQ(shopB_->polygon.get(),
              shopB_->buildingPolygon[0]->getComponent<engine::PolygonCollider>());
    // Area 1 carries no collider, so it isn't shown and the hit area goes back to the piece's own
    // polygon.
    shopB_->ResetPolygon(1);
    EXPECT_EQ(shown(), "001");
    EXPECT_EQ(shopB_->polygon.get(), piece) << "an area without a polygon falls back";
    shopB_->buildingPolygon[0]->setActive(true);
    shopB_->buildingPolygon[1]->setActive(true);
    // Index 0 comes first so that polygon leaves the piece; index 5 is past the three areas, and
    // falling back is then a visible change.
    shopB_->ResetPolygon(0);
    shopB_->ResetPolygon(5);
    EXPECT_EQ(shown(), "001");
    EXPECT_EQ(shopB_->polygon.get(), piece);
}

TEST_F(BuildingItemTest, EffectAndFlagNeedTheirObjects) {
    // None of the objects these calls act on has been set, so they must do nothing; the test only
    // needs to get past them.
    towerA_->SetBuildEffect(true);
    towerA_->SetFlagShow(true);
    towerA_->SetFlag("flags@red");
    auto& effect = engine::SceneObject::create("effect", &towerA_->sceneObject().placement());
    effect.setActive(false);
    towerA_->buildingEffext = effect;
    towerA_->SetBuildEffect(true);
    EXPECT_TRUE(effect.isActive());
    towerA_->SetBuildEffect(false);
    EXPECT_FALSE(effect.isActive());
}

}  // namespace
}  // namespace city::test
