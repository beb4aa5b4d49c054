// The front search, the rival's lane change around the car ahead and the
// player's fire.
#include <gtest/gtest.h>

#include <optional>

#include "racing/RaceFixture.h"

namespace city::test {
namespace {

// Exercises the three things cars do about others in front of them: searching, steering around and
// burning. Each test places cars and, for steering, walls at chosen coordinates, then either calls
// the CarMgr method directly or sets hasStart and runs fixed steps. Results are read from returned
// lists, positions, hit points and the recorded events. The cars keep the fixture's top speed of
// 0, so the distances stay as placed.
class RivalAndFireTest : public RaceFixture {
protected:
    RivalAndFireTest() {
        makeMapRoot();
        makeRace();
        stepFixed();
    }

    // A segment under the track carrying the two wall boxes at +-x.
    void walls(float x) {
        // The name matters: the lane test finds this object as "Segment" to remove it between
        // cases.
        auto& segment = engine::SceneObject::create("Segment", &track_->placement());
        auto& left = segment.addComponent<engine::BoxCollider>();
        left.setSize({0.2f, 40.0f});
        left.setOffset({-x, 0.0f});
        auto& right = segment.addComponent<engine::BoxCollider>();
        right.setSize({0.2f, 40.0f});
        right.setOffset({x, 0.0f});
        track_->leftTrackBC = engine::Ref<engine::BoxCollider>(left);
        track_->rightTrackBC = engine::Ref<engine::BoxCollider>(right);
    }
};

// One road layout and the sideways move expected from it. The car ahead, when present, is at (0,
// 6), and blocker is an optional second car.
struct LaneCase {
    const char* what;
    float rivalX;
    float rivalY;
    float wallX;
    bool carAhead;
    std::optional<glm::vec3> blocker;
    float turn;  // -1 left, +1 right, 0 none
};

TEST_F(RivalAndFireTest, TheRivalChangesLaneWhenACarIsAhead) {
    const LaneCase cases[] = {
        {"both lanes open, level: left", 0.0f, 2.0f, 5.0f, true, std::nullopt, -1},
        {"both open, right of the car: right", 0.3f, 2.0f, 5.0f, true, std::nullopt, 1},
        {"left lane blocked by a nearer car", 0.0f, 2.0f, 5.0f, true, glm::vec3(-1.6f, 5, 0), 1},
        {"a car further ahead leaves the left open", 0.0f, 2.0f, 5.0f, true,
         glm::vec3(-1.6f, 8.5f, 0), -1},
        {"right lane blocked by a further car", 0.3f, 2.0f, 5.0f, true, glm::vec3(1.6f, 8.5f, 0),
         -1},
        {"no car ahead", 0.0f, 2.0f, 5.0f, false, std::nullopt, 0},
        {"a road too narrow to pass", 0.0f, 2.0f, 1.5f, true, std::nullopt, 0},
        {"below the view", 0.0f, -3.5f, 5.0f, true, std::nullopt, 0},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.what);
        walls(c.wallX);
        CarMgr& rival =
            car({.name = "Rival", .type = CarMgr::kRival, .pos = {c.rivalX, c.rivalY, 0}});
        if (c.carAhead) car({.name = "Ahead", .pos = {0, 6, 0}});
        if (c.blocker) car({.name = "Blocker", .pos = *c.blocker});
        rival.HandleAI();
        // One call shifts by the default AISpeed of 2 times the 0.02 s step, so 0.04 to the chosen
        // side.
        EXPECT_NEAR(rival.offsetPos().x, c.turn * 2.0f * 0.02f, 1e-6);
        // Removing a child moves the next one to index 0, so the loop takes the first until none
        // is left. Cars or walls kept from one case would count as obstacles in the next.
        for (auto* object : {race_->placement().find("Player"), race_->placement().find("Npc")})
            while (object->childCount() > 0)
                engine::destroyNow(object->child(0).sceneObject());
        engine::destroyNow(track_->placement().find("Segment")->sceneObject());
        stepFixed();
    }
}

TEST_F(RivalAndFireTest, TheRivalsStepMovesItAsideAndScriptsMayTakeItOver) {
    walls(5.0f);
    CarMgr& rival = car({.name = "Rival", .type = CarMgr::kRival, .pos = {0, 2, 0}});
    car({.name = "Ahead", .pos = {0, 6, 0}});
    track_->hasStart = true;
    stepFixed();
    EXPECT_NEAR(rival.placement().position().x, -0.04f, 1e-5);
    // The rival now stands still, and event -7 is raised for the traffic car too, so a handler has
    // to check which car it was given.
    track_->HandleAIReturn = true;
    stepFixed();
    EXPECT_NEAR(rival.placement().position().x, -0.04f, 1e-5);
    EXPECT_EQ(events("-7"), "-7 Rival 0 0;-7 Ahead 0 0");
}

// The probe covers y 0 to 7.5. Far spans 7 to 9 and counts because its lower end is inside. The
// list keeps creation order, not distance, and leaves out the searching player although it stands
// in the range.
TEST_F(RivalAndFireTest, TheFrontSearchKeepsOverlappingCarsAndTheNearest) {
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    car({.name = "Far", .pos = {0, 8, 0}});
    car({.name = "Near", .pos = {0.4f, 5, 0}});
    car({.name = "Edge", .pos = {1.04f, 5, 0}});    // 1.04 < 0.5 + 0.5 + 0.05
    car({.name = "Wide", .pos = {1.06f, 5, 0}});    // beyond it
    car({.name = "Behind", .pos = {0, -1.5f, 0}});  // top below the probe
    car({.name = "Pickup", .type = CarMgr::kPickup, .pos = {0, 6, 0}, .trigger = true});
    CarMgr* nearest = nullptr;
    auto found = player.GetFrontCar({0, 0, 0}, 1.0f, 7.5f, nearest);
    std::string names;
    for (CarMgr* c : found)
        names += c->sceneObject().name() + " ";
    EXPECT_EQ(names, "Far Near Edge ");
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->sceneObject().name(), "Near");
}

// |-1.85 - -1.2| is 0.64999998 in floats and the reach 0.65000004; at seven
// digits both are 0.65, so the car is not strictly inside.
TEST_F(RivalAndFireTest, TheFrontSearchComparesSidewaysAtSevenDigits) {
    // The reach is half the probe plus half the car plus 0.05: 0.3 + 0.3 + 0.05 = 0.65. Inside
    // lies 0.64 to the side.
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, -5, 0}});
    car({.name = "AtTheReach", .pos = {-1.85f, 3, 0}, .size = {0.6f, 2}});
    car({.name = "Inside", .pos = {-1.84f, 6, 0}, .size = {0.6f, 2}});
    CarMgr* nearest = nullptr;
    auto found = player.GetFrontCar({-1.2f, 0, 0}, 0.6f, 10.0f, nearest);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->sceneObject().name(), "Inside");
}

// Burning goes from 15 to 5, -5 and -15, with no stop at zero. Event 7 follows event 11 on each
// step that leaves it below zero, so a handler can get it more than once for one wreck. Aside is
// reported with harm 0, while the pickup gets no event.
TEST_F(RivalAndFireTest, FireBurnsWhatItCoversAndWrecksIt) {
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    CarMgr& burning = car({.name = "Burning", .pos = {0, 6, 0}, .hp = 15});
    car({.name = "Cone", .type = CarMgr::kObstacle, .pos = {0.2f, 10, 0}, .hp = 1000});
    car({.name = "Aside", .pos = {3, 6, 0}});
    car({.name = "Pickup", .type = CarMgr::kPickup, .pos = {-2, 8, 0}, .trigger = true});
    stepFixed();
    player.isFire = true;
    track_->hasStart = true;
    track_->fireHarm = 500;  // 10 a step
    stepFixed(3);
    EXPECT_FLOAT_EQ(burning.currentHp, -15);
    EXPECT_EQ(events("7, 11"),
              "11 Burning Player 10;11 Cone Player 10;11 Aside Player 0;"
              "11 Burning Player 10;7 Burning Player 1;11 Cone Player 10;11 Aside Player 0;"
              "11 Burning Player 10;7 Burning Player 1;11 Cone Player 10;11 Aside Player 0");
    EXPECT_TRUE(burning.sceneObject().isActive());  // scripts remove wrecks
}

}  // namespace
}  // namespace city::test
