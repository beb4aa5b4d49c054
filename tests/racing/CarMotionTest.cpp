// The car in each fixed step: speed and road speed, odometer, steering by
// dragging, rest and boost heights, road-relative motion and drifting.
#include <gtest/gtest.h>

#include "racing/RaceFixture.h"

namespace city::test {
namespace {

class CarMotionTest : public RaceFixture {
protected:
    // The map root and the race are in place, and one step has run, before a test makes its cars.
    CarMotionTest() {
        makeMapRoot();
        makeRace();
        stepFixed();
    }
};

struct SpeedCase {
    float accelerationTime;
    float maxSpeed;
    int direction;
    int steps;
    // The last three fields are the results expected after the given number of steps.
    float speed;
    float roadSpeed;
    float distance;
};

TEST_F(CarMotionTest, SpeedAccelerationAndRoadSpeedPerStep) {
    // A step lasts 0.02 s and adds 100 * 0.02 / accelerationTime to the speed: 2 for 1.0, 100 for
    // 0.02. Distance adds speed / 3.6 * 0.02 per step, so 100, 200 and 300 give 600 / 180 =
    // 3.3333. The road speeds fit (speed + 100) / 36, for example 600 / 36 = 16.667 at 500, except
    // that a speed of 0 gives 0.
    const SpeedCase cases[] = {
        {1.0f, 500, 0, 1, 2, 2.8333f, 0.011111f},    // 100 km/h in a second
        {0.02f, 500, 0, 1, 100, 5.5556f, 0.55556f},  // the conversion's fixed points
        {0.02f, 500, 0, 3, 300, 11.111f, 3.3333f},
        {0.02f, 500, 0, 5, 500, 16.667f, 8.3333f},
        {0.02f, 500, 1, 5, -500, -11.111f, -8.3333f},  // oncoming
        {0.0f, 500, 0, 1, 200, 8.3333f, 1.1111f},      // 0 means 0.01
        {-1.0f, 500, 0, 1, 200, 8.3333f, 1.1111f},
        {0.0f, 500, 0, 3, 600, 19.444f, 6.6667f},  // no clamp in the step that passes the top
        {0.0f, 500, 0, 4, 500, 16.667f, 9.4444f},  // clamped the step after
        {0.02f, 0, 0, 2, 0, 0, 0},                 // a standing player stops the road
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "accelerationTime " << c.accelerationTime << ", "
                                        << c.steps << " steps, direction " << c.direction);
        CarSpec spec{.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}};
        spec.maxSpeed = c.maxSpeed;
        spec.accelerationTime = c.accelerationTime;
        spec.direction = c.direction;
        CarMgr& player = car(spec);
        // A time of zero or less is replaced when the car is made, before any step divides by it.
        EXPECT_EQ(player.accelerationTime, c.accelerationTime > 0 ? c.accelerationTime : 0.01f);
        // The track is shared by all the cases, so the road speed left by the last one is reset.
        track_->speed = 0;
        track_->hasStart = true;
        stepFixed(c.steps);
        EXPECT_NEAR(player.currentSpeed, c.speed, 1e-3);
        EXPECT_NEAR(track_->speed, c.roadSpeed, 1e-3);
        EXPECT_NEAR(player.distance, c.distance, 1e-4);
        track_->hasStart = false;
        engine::destroyNow(player.sceneObject());
    }
}

TEST_F(CarMotionTest, EachStepRaisesSpeedDistanceAndScrollPosition) {
    CarMgr& player = car({.name = "Player",
                          .type = CarMgr::kPlayer,
                          .pos = {0, 2, 0},
                          .maxSpeed = 500,
                          .accelerationTime = 0.02f});
    track_->hasStart = true;
    // Event 3 carries the running total, not the step's share: 100 / 180 = 0.555556, then 300 /
    // 180 = 1.66667. Event 6 moves by road speed times step, 5.5556 * 0.02 = 0.111111.
    stepFixed(2);
    (void)player;
    // The track has moved down by the first step's road speed when the second reports.
    EXPECT_EQ(events("0, 3, 6"),
              "0 Player 100 0;3 Player 0.555556 0;6 Player 0 0;"
              "0 Player 200 0;3 Player 1.66667 0;6 Player -0.111111 0");
}

TEST_F(CarMotionTest, ScriptAnswersToConvertRacingSpeed) {
    struct Answer {
        const char* script;
        float result;
    };
    const float formula = CarMgr::formulaSpeed(300);
    // An answer counts only if it is exactly one value, a finite number or a string that is wholly
    // one. Two values, trailing text, nil, a boolean, infinity or nan fall back to the formula.
    const Answer answers[] = {
        {"return 7.5", 7.5f},       {"return '7.25'", 7.25f},   {"return 7.5, 1", formula},
        {"return 'fast'", formula}, {"return nil", formula},    {"return", formula},
        {"return true", formula},   {"return '3 km'", formula}, {"return 'nan'", formula},
        {"return 1 / 0", formula},  {"return '-inf'", formula},
    };
    CarMgr& traffic = car({.name = "Traffic", .pos = {0, 5, 0}});
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.script);
        state().doString(std::string("convert = function(v) ") + a.script + " end");
        EXPECT_FLOAT_EQ(traffic.ConvertSpeed(300), a.result);
    }
    EXPECT_FLOAT_EQ(traffic.ConvertSpeed(0), 0.0f);  // zero is never asked
    state().doString("convert = function(v) return 7.5 end");
    // The convert function still exists and would return 7.5, so getting the formula shows that it
    // wasn't asked.
    engine::destroyNow(*mapMgr_);  // a dispatcher without the map manager is not asked
    EXPECT_FLOAT_EQ(traffic.ConvertSpeed(300), formula);
}

TEST_F(CarMotionTest, DraggingSteersByTheRoadWidthOnScreen) {
    runtime_.display().setSize(1080, 1920);
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    track_->moveLRRate = 1.5f;
    track_->hasStart = true;
    auto& input = runtime_.input();
    // The first step with the finger down only sets the reference point; movement is measured from
    // there.
    input.touchBegan(0, {500, 300});
    stepFixed();
    input.touchMoved(0, {608, 320});  // 108 pixels: a tenth of the screen's width
    stepFixed();
    // dx = 1.08 * 1024 / 1080 * 1.5
    EXPECT_NEAR(player.placement().position().x, 1.536f, 1e-4);
    stepFixed();  // held still: no movement
    EXPECT_NEAR(player.placement().position().x, 1.536f, 1e-4);
    // Lifted and put down elsewhere: the reference moves, the car does not jump.
    input.touchEnded(0, {608, 320});
    stepFixed();
    input.touchBegan(0, {100, 300});
    stepFixed();
    // 54 pixels to the left, half the first drag, so 0.768 back. The second finger, far to the
    // right, must not add to it.
    input.touchMoved(0, {46, 300});
    input.touchBegan(1, {900, 300});  // only the first touch steers
    stepFixed();
    EXPECT_NEAR(player.placement().position().x, 1.536f - 0.768f, 1e-4);
    // Only the two real movements raise an event; holding still, lifting and touching down raise
    // none.
    EXPECT_EQ(events("10"), "10 Player 1.536 0;10 Player -0.768 0");
}

TEST_F(CarMotionTest, ThePlayerRestsRisesAtOnceWhenBoostingAndSinksBackSlowly) {
    CarMgr& player =
        car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}, .maxSpeed = 100});
    track_->hasStart = true;
    stepFixed();
    EXPECT_NEAR(player.placement().position().y, 2.0f, 1e-4);
    player.isExpedite = true;
    player.currentSpeed = 300;  // above the top: kept while boosting
    stepFixed();
    // The whole rise from 2 to 4 happens in a single step.
    EXPECT_NEAR(player.placement().position().y, 4.0f, 1e-4);
    EXPECT_FLOAT_EQ(player.currentSpeed, 300);
    player.isExpedite = false;
    stepFixed(10);
    EXPECT_FLOAT_EQ(player.currentSpeed, 100);
    // Sinking goes at 2 units a second, 0.04 a step, so ten steps bring the car to 3.6.
    EXPECT_NEAR(player.placement().position().y, 4.0f - 10 * 2.0f * 0.02f, 1e-4);
    // 1000 * 0.02 would be 20 units, far more than the 1.6 left, so this also checks that the car
    // stops at its rest height.
    track_->expediteDownSpeed = 1000;  // the last gap closes in one step
    stepFixed();
    EXPECT_NEAR(player.placement().position().y, 2.0f, 1e-4);
}

TEST_F(CarMotionTest, OtherCarsMoveAgainstTheRoadAndLeaveBelowTheView) {
    CarMgr& player = car({.name = "Player",
                          .type = CarMgr::kPlayer,
                          .pos = {0, 2, 0},
                          .maxSpeed = 300,
                          .accelerationTime = 0.01f});
    // Starting at top speed keeps the road speed constant, so the distances below need no ramp.
    player.currentSpeed = 300;
    CarMgr& standing = car({.name = "Cone", .type = CarMgr::kObstacle, .pos = {3, 6, 0}});
    CarMgr& pacer = car({.name = "Pacer", .pos = {-3, 6, 0}, .maxSpeed = 300});
    // The car is destroyed during the later steps. The Ref then tests false, whereas the plain
    // reference must no longer be used.
    engine::Ref<CarMgr> cone(standing);
    track_->hasStart = true;
    stepFixed();
    const float road = CarMgr::formulaSpeed(300) * 0.02f;
    EXPECT_NEAR(standing.placement().position().y, 6.0f - road, 1e-4);
    // The pacer drives as fast as the player, so its own motion cancels the road's and it holds
    // its place on screen.
    EXPECT_NEAR(pacer.placement().position().y, 6.0f, 1e-4);
    stepFixed(60);  // 6 + 3 = 9 units at 0.222 a step
    EXPECT_FALSE(cone);
    EXPECT_NEAR(pacer.placement().position().y, 6.0f, 1e-4);
}

TEST_F(CarMotionTest, TrafficDriftsTowardsANearPlayerWithoutOvershooting) {
    car({.name = "Player", .type = CarMgr::kPlayer, .pos = {1, 2, 0}});
    // The player is at y 2 and approachDis is 5: Near is 2 away and drifts, Far is 6 away and
    // doesn't. Level is within reach but already at the player's x, so it has nowhere to go.
    CarSpec drifter{.name = "Near",
                    .pos = {-1, 4, 0},
                    .size = {0.5f, 1.0f},
                    .approachSpeed = 50,
                    .approachDis = 5};
    CarMgr& near = car(drifter);
    drifter.name = "Far";
    drifter.pos = {-1, 8, 0};
    CarMgr& far = car(drifter);
    drifter.name = "Level";
    drifter.pos = {1, 5.5f, 0};
    CarMgr& level = car(drifter);
    track_->hasStart = true;
    stepFixed();
    EXPECT_NEAR(near.placement().position().x, 0.0f, 1e-4);  // 50 * 0.02 = 1 a step
    EXPECT_NEAR(far.placement().position().x, -1.0f, 1e-4);
    stepFixed();
    EXPECT_NEAR(near.placement().position().x, 1.0f, 1e-4);
    stepFixed();
    EXPECT_NEAR(near.placement().position().x, 1.0f, 1e-4);  // stops at the player's x
    EXPECT_NEAR(level.placement().position().x, 1.0f, 1e-4);
}

// Scripts run inside the step (here the speed question); a car they move
// goes on from where they put it.
TEST_F(CarMotionTest, ACarAScriptMovesDuringItsStepGoesOnFromThere) {
    CarMgr& traffic = car({.name = "Traffic", .pos = {0, 5, 0}, .maxSpeed = 300});
    track_->hasStart = true;
    // The car's step calls convert while it is working. If it then wrote back a position read
    // before the call, x would return to 0.
    state().doString(R"(
        convert = function(v)
            SceneObject.Find('Traffic').placement.position = {x = 2, y = 5, z = 0}
        end)");
    stepFixed();
    EXPECT_NEAR(traffic.placement().position().x, 2.0f, 1e-5);
}

TEST_F(CarMotionTest, AFrameOfSeveralFixedStepsRunsTheCarInEach) {
    CarMgr& player = car({.name = "Player",
                          .type = CarMgr::kPlayer,
                          .pos = {0, 2, 0},
                          .maxSpeed = 500,
                          .accelerationTime = 1.0f});
    track_->hasStart = true;
    // A frame of 0.06 s holds three fixed steps of 0.02 s. Each adds 2 to the speed and raises its
    // own event, instead of one event with the sum.
    runtime_.step(0.06);
    EXPECT_NEAR(player.currentSpeed, 6.0f, 1e-4);
    EXPECT_EQ(events("0"), "0 Player 2 0;0 Player 4 0;0 Player 6 0");
}

}  // namespace
}  // namespace city::test
