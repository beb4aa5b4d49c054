// What scripts see of the race: fields and defaults, the event numbers,
// switches and hooks that take over a step, the front search, effects.
#include <gtest/gtest.h>

#include "racing/RaceFixture.h"

namespace city::test {
namespace {

// Checks the race through Lua: a chunk sets TrackMgr and CarMgr fields or calls their methods,
// fixed steps run, and values and recorded events are compared. The constructor builds the map
// root, whose RaceEvents module does the recording, then a race without segments, and runs one
// step before a test adds cars. events() picks records by number but keeps the order in which they
// were raised. The effect test adds a built bundle to the same race.
class RaceScriptTest : public RaceFixture {
protected:
    RaceScriptTest() {
        makeMapRoot();
        makeRace();
        stepFixed();
    }

    // The player at (0, 2), at its top speed of 500 after 0.02 s.
    CarMgr& quickPlayer() {
        return car({.name = "Player",
                    .type = CarMgr::kPlayer,
                    .pos = {0, 2, 0},
                    .maxSpeed = 500,
                    .accelerationTime = 0.02f});
    }
};

// With fixedUpdateReturn set, the car's step raises event -1 and leaves the rest to the handler.
// The module records an event before running its handler, so -1 stands ahead of the 0 that is
// raised inside it.
TEST_F(RaceScriptTest, AScriptHookTakesOverTheStepAndDrivesTheNativePieces) {
    CarMgr& player = quickPlayer();
    state().doString(R"(
        local track = TrackMgr.inst
        track.fixedUpdateReturn, track.hasStart = true, true
        handlers[-1] = function(car)
            car:HandelSpeed()
            car:MovePosition({x = 0.5, y = 0, z = 0})
        end)");
    stepFixed();
    EXPECT_FLOAT_EQ(player.currentSpeed, 100);
    EXPECT_NEAR(player.placement().position().x, 0.5f, 1e-5);
    EXPECT_EQ(events("-1, 0"), "-1 Player 0 0;0 Player 100 0");
    // Event -1 now finds no handler, so an unchanged speed and x show that the native step was
    // skipped and not merely repeated.
    state().doString("handlers[-1] = nil");
    stepFixed();  // taken over with nothing done: the car stands
    EXPECT_FLOAT_EQ(player.currentSpeed, 100);
    EXPECT_NEAR(player.placement().position().x, 0.5f, 1e-5);
}

// Unlike fixedUpdateReturn, fixedUpdateExFunc keeps the native step, which runs after event -4. It
// already sees isExpedite: y goes from 2 to 4, the default expediteCarY, and event 0 still
// follows.
TEST_F(RaceScriptTest, TheStepHookRunsBeforeTheNativeStep) {
    CarMgr& player = quickPlayer();
    state().doString(R"(
        local track = TrackMgr.inst
        track.fixedUpdateExFunc, track.hasStart = true, true
        handlers[-4] = function(car) car.isExpedite = true end)");
    stepFixed();
    EXPECT_TRUE(player.isExpedite);
    EXPECT_NEAR(player.placement().position().y, 4.0f, 1e-5);  // boost height in the same step
    EXPECT_EQ(events("-4, 0"), "-4 Player 0 0;0 Player 100 0");
}

// table.concat accepts strings and numbers, so booleans and references go through tostring, and
// inexact floats such as 0.3 are formatted. The expected string follows the field order of the
// chunk, so both must change together.
TEST_F(RaceScriptTest, FieldsAndDefaultsAreScriptVisible) {
    EXPECT_EQ(text(R"(
        local t = TrackMgr.inst
        return table.concat({t.trackWidth, t.trackHeight, t.moveLRRate, t.expediteCarY,
            t.expediteDownSpeed, t.fireWidth, t.fireHeight, t.fireHarm, tostring(t.hasStart),
            t.speed, string.format('%.3f', t.screenViewHeight), t.colliderSpeedParam,
            string.format('%.1f', t.collisionOffset), t.limitY, t.AISpeed, t.AIDis, t.fireDis,
            t.outfitSpeedX, t.outfitSpeedY, tostring(t.updateReturn), tostring(t.fixedUpdateReturn),
            tostring(t.collisionEnterReturn), tostring(t.triggerEnterReturn),
            tostring(t.HandleAIReturn), tostring(t.fixedUpdateExFunc),
            tostring(t.collisionEnterExFunc), tostring(t.triggerEnterExFunc),
            tostring(t.player), tostring(t.leftTrackBC), #t.tracks}, ','))"),
              "1024,1024,1,4,2,1,8,500,false,0,5.760,0,0.3,3,2,10,5,3,10,false,false,false,false,"
              "false,false,false,false,nil,nil,0");
    EXPECT_EQ(text(R"(
        local c = SceneObject('Fresh'):AddComponent('CarMgr')
        return table.concat({c.baseId, c.carType, c.maxSpeed, c.currentSpeed,
            string.format('%.2f', c.accelerationTime), c.maxHp, c.currentHp, c.mass, c.harm,
            c.direction, c.approachSpeed, c.approachDis, c.distance, tostring(c.isInvincible),
            tostring(c.isExpedite), tostring(c.isFire), c.currentSpeedX, c.initPos.y,
            tostring(c.uiPanel)}, ','))"),
              "0,2,500,0,0.01,100,100,100,0,0,0,0,0,false,false,false,0,0,nil");
}

// Lua gets the list and the nearest car as two results, where C++ fills a reference. Searching 8
// up from y 3 reaches 11, so the 2-high cars centred at 6 and 9 are both found.
TEST_F(RaceScriptTest, EventNumbersAndTheFrontSearchReachScripts) {
    car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    car({.name = "Ahead", .pos = {0, 6, 0}});
    car({.name = "Further", .pos = {0.3f, 9, 0}});
    EXPECT_EQ(text(R"(
        local list, nearest = TrackMgr.inst.player:GetFrontCar({x = 0, y = 3, z = 0}, 1, 8)
        return table.concat({#list, nearest.name, list[2].name, RacingEventType.jieshu,
            RacingEventType.xuetiao, RacingEventType.handleAI}, ','))"),
              "2,Ahead,Further,5,11,-7");
}

TEST_F(RaceScriptTest, ScriptsRaiseRacingEventsThroughTheSameDispatcher) {
    car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    state().doString(R"(
        local player = TrackMgr.inst.player
        CarMgr.DispaterRacingEvent(RacingEventType.daoju, player, player, 3)
        CarMgr.DispaterRacingEvent(-8, player))");
    // Arguments the script leaves out are recorded as nil, and a number without a RacingEventType
    // name, written as plain -8, goes through as well.
    EXPECT_EQ(events("9, -8"), "9 Player Player 3;-8 Player nil nil");
    engine::destroyNow(*mapMgr_);  // without the map manager: dropped
    state().doString("CarMgr.DispaterRacingEvent(9, TrackMgr.inst.player, 1, 2)");
    EXPECT_EQ(events("9"), "9 Player Player 3");
}

// The second call changes nothing, not even baseId or initPos. An acceleration time of 0 reads
// back as 0.01, the value a fresh car has.
TEST_F(RaceScriptTest, ConfigurationHappensOnce) {
    EXPECT_EQ(text(R"(
        local c = SceneObject('Once'):AddComponent('CarMgr')
        c:ConfigCar(3, 1, {x = 1, y = 2, z = 0}, 300, 0, 50, 70, 4, 0, 1.5, 6)
        c:ConfigCar(4, 2, {x = 0, y = 0, z = 0}, 100, 1, 10, 10, 0, 0, 0, 0)
        return table.concat({c.baseId, c.carType, c.maxSpeed, c.currentSpeed,
            string.format('%.2f', c.accelerationTime), c.currentHp, c.mass, c.harm,
            c.approachSpeed, c.approachDis, c.initPos.x}, ','))"),
              "3,1,300,0,0.01,50,70,4,1.5,6,1");
}

class RaceEffectTest : public RaceScriptTest {
protected:
    // The template sits at (3, 3, 0), away from the origin, so that the test can tell whether the
    // effect is moved onto the car.
    RaceEffectTest() {
        writeSource(
            "fx/Fire.json",
            R"({"objects": [{"name": "Fire", "position": [3, 3, 0], "children": [{"name": "Glow"}]}]})");
        build(R"({"fx": [{"file": "fx/Fire.json", "name": "fx@fire", "type": "template"}]})");
        initialize();
    }
};

// The callback gets the created object, as the new name shows. For the missing asset the callback
// must not run and no child may appear, hence the count of 1.
TEST_F(RaceEffectTest, AnEffectShowsOnTheCarForItsTime) {
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {1, 2, 0}});
    state().doString(R"(
        TrackMgr.inst.player:PlayEffect('fx@fire', 0.5, function(e) e.name = 'Flame' end)
        TrackMgr.inst.player:PlayEffect('fx@missing', 0, function(e) error('never') end))");
    settle(3);
    ASSERT_EQ(player.placement().childCount(), 1);
    engine::Placement& flame = player.placement().child(0);
    EXPECT_EQ(flame.sceneObject().name(), "Flame");
    EXPECT_EQ(flame.localPosition(), glm::vec3(0.0f));
    settle(40);  // past half a second
    EXPECT_EQ(player.placement().childCount(), 0);
}

}  // namespace
}  // namespace city::test
