// Solid and trigger contacts between cars, walls, pickups and the finish line
// on real Box2D contacts: push, slowdown, sparks, damage, wrecks, events.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "racing/RaceFixture.h"

namespace city::test {
namespace {

class CarContactTest : public RaceFixture {
protected:
    // The step runs before any car exists, so contacts between cars begin in the test's own step.
    CarContactTest() {
        makeMapRoot();
        makeRace();
        stepFixed();
    }

    // An empty list gives an empty vector, not one empty item.
    static std::vector<std::string> split(const std::string& list) {
        std::vector<std::string> out;
        std::stringstream in(list);
        for (std::string item; std::getline(in, item, ';');)
            out.push_back(item);
        return out;
    }
    // The events about one car, in order.
    std::string eventsOf(const std::string& types, const std::string& carName) {
        // An event reads "type car other value", such as "2 Player Traffic 0". The comparison
        // starts after the first space and includes the space behind the name, so "Player" would
        // not match a car called "Player2".
        std::string out;
        for (const std::string& e : split(events(types))) {
            const auto first = e.find(' ');
            if (e.compare(first + 1, carName.size() + 1, carName + " ") != 0) continue;
            out += (out.empty() ? "" : ";") + e;
        }
        return out;
    }
};

struct RamCase {
    float playerMass;
    float otherMass;
    float colliderSpeedParam;
    bool invincible;
    // From here on the fields are expected results after one step; those above are the set-up.
    float playerSpeed;
    float playerPush;
    float otherPush;
    const char* events;
};

TEST_F(CarContactTest, RammingTheCarAheadPushesBothAndSlowsOnlyTheRammer) {
    // The pushes fit 0.3 shared out by the other car's mass: with 100 against 300 the player gets
    // 0.3 * 300 / 400 = 0.225 and the traffic 0.075. The speeds fit the mass over both masses plus
    // colliderSpeedParam: 200 * 100 / (100 + 300 + 100) = 40. An invincible player keeps speed,
    // place and hit points, but still pushes and wrecks the traffic.
    const RamCase cases[] = {
        {100, 100, 0, false, 100, -0.15f, 0.15f,
         "2 Player Traffic 0;8 Player Traffic 0;4 Player Traffic 0;7 Traffic Player 0"},
        {100, 300, 100, false, 40, -0.225f, 0.075f,
         "2 Player Traffic 0;8 Player Traffic 0;4 Player Traffic 0;7 Traffic Player 0"},
        {100, 100, 0, true, 200, 0, 0.15f, "7 Traffic Player 0"},
    };
    for (const RamCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "masses " << c.playerMass << "/" << c.otherMass
                                        << (c.invincible ? ", invincible" : ""));
        // The script table collects events across cases, so it is emptied before each one.
        state().doString("records = {}");
        track_->colliderSpeedParam = c.colliderSpeedParam;
        CarMgr& player = car(
            {.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}, .mass = c.playerMass});
        // The centres are 1.95 apart, close enough for contact in the very first step.
        CarMgr& traffic = car({.name = "Traffic",
                               .pos = {0, 3.95f, 0},
                               .maxSpeed = 300,
                               .harm = 10,
                               .mass = c.otherMass});
        player.currentSpeed = 200;
        player.isInvincible = c.invincible;
        stepFixed();
        EXPECT_NEAR(player.currentSpeed, c.playerSpeed, 1e-3);
        EXPECT_FLOAT_EQ(traffic.currentSpeed, 300);  // struck from behind: no slowdown
        EXPECT_NEAR(player.offsetPos().y, c.playerPush, 1e-5);
        EXPECT_NEAR(traffic.offsetPos().y, c.otherPush, 1e-5);
        // The traffic's harm of 10 is taken from the player's 100 hit points.
        EXPECT_FLOAT_EQ(player.currentHp, c.invincible ? 100 : 90);
        EXPECT_EQ(events("2, 4, 7, 8"), c.events);
        // Both cars go, and a step passes, before the next pair is put in the same place.
        engine::destroyNow(player.sceneObject());
        engine::destroyNow(traffic.sceneObject());
        stepFixed();
    }
}

TEST_F(CarContactTest, ASideScrapeSparksOnTheSideTouchedAndPushesAway) {
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    CarMgr& traffic = car({.name = "Traffic", .pos = {0.98f, 2, 0}, .maxSpeed = 300});
    player.currentSpeed = 200;
    stepFixed();
    // The two numbers depend on the side touched: 2 2 here with the other car on the right, 1 -1
    // in the wall test with the wall on the left.
    EXPECT_EQ(events("1"), "1 Player 2 2");
    EXPECT_NEAR(player.offsetPos().x, -0.15f, 1e-5);
    EXPECT_NEAR(player.currentSpeed, 100, 1e-3);
    EXPECT_NEAR(traffic.offsetPos().x, 0.0f, 1e-6);  // traffic gets no sideways push
    // Both cars are halved in a scrape, 200 to 100 and 300 to 150, unlike a ram, where the car in
    // front keeps its speed.
    EXPECT_NEAR(traffic.currentSpeed, 150, 1e-3);
}

TEST_F(CarContactTest, AWallSparksAndPushesBackUnlessShielded) {
    // One wall serves all the cases; only the car is made anew. The push of 0.02 points right,
    // away from it.
    wall(-5.0f);
    struct Case {
        bool invincible, boosting;
        const char* events;
        // Either shield alone is enough to stop both sparks and push.
        float push;
    } cases[] = {
        {false, false, "1 Player 1 -1", 0.02f}, {true, false, "", 0.0f}, {false, true, "", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invincible << c.boosting);
        state().doString("records = {}");
        CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {-4.45f, 2, 0}});
        player.isInvincible = c.invincible;
        player.isExpedite = c.boosting;
        stepFixed();
        EXPECT_EQ(events("1"), c.events);
        EXPECT_NEAR(player.offsetPos().x, c.push, 1e-6);
        engine::destroyNow(player.sceneObject());
        stepFixed();
    }
}

TEST_F(CarContactTest, TrafficIsWreckedByHarderTrafficAndByObstacles) {
    struct Case {
        int typeA;
        float harmA;
        int typeB;
        float harmB;
        // "7 A B 0" means A is wrecked by B. Between traffic the car with less harm is wrecked,
        // and equal harm wrecks both. Against an obstacle harm doesn't matter: 50 against 0 still
        // wrecks A.
        std::vector<std::string> wrecks;
    } cases[] = {
        {CarMgr::kTraffic, 5, CarMgr::kTraffic, 10, {"7 A B 0"}},
        {CarMgr::kTraffic, 10, CarMgr::kTraffic, 5, {"7 B A 0"}},
        {CarMgr::kTraffic, 5, CarMgr::kTraffic, 5, {"7 A B 0", "7 B A 0"}},
        {CarMgr::kTraffic, 50, CarMgr::kObstacle, 0, {"7 A B 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "harm " << c.harmA << " against " << c.harmB);
        state().doString("records = {}");
        CarMgr& a = car({.name = "A", .type = c.typeA, .pos = {0, 2, 0}, .harm = c.harmA});
        CarMgr& b = car({.name = "B", .type = c.typeB, .pos = {0, 3.95f, 0}, .harm = c.harmB});
        stepFixed();
        auto wrecks = split(events("7"));
        // Sorted, because the order in which the two cars report is not part of the check.
        std::sort(wrecks.begin(), wrecks.end());
        EXPECT_EQ(wrecks, c.wrecks);
        engine::destroyNow(a.sceneObject());
        engine::destroyNow(b.sceneObject());
        stepFixed();
    }
}

TEST_F(CarContactTest, TheRivalWrecksTrafficItHits) {
    car({.name = "Rival", .type = CarMgr::kRival, .pos = {0, 2, 0}});
    // Even a harm of 1000 doesn't save the traffic or wreck the rival, so harm is not compared
    // here as it is between traffic.
    car({.name = "Traffic", .pos = {0, 3.95f, 0}, .harm = 1000});
    stepFixed();
    EXPECT_EQ(events("2, 7"), "2 Rival Traffic 0;7 Traffic Rival 0");
}

TEST_F(CarContactTest, ThePlayersHitPointsRunningOutEndTheRace) {
    // Hit points equal the harm, so they land exactly on 0, which already counts as run out.
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}, .hp = 10});
    car({.name = "Traffic", .pos = {0, 3.95f, 0}, .harm = 10});
    stepFixed();
    EXPECT_FLOAT_EQ(player.currentHp, 0);
    // The order is fixed: damage, then the player's wreck, then the end of the race. The traffic
    // is not wrecked here, while in the ramming test, where the player survives, it is.
    EXPECT_EQ(events("4, 5, 7"), "4 Player Traffic 0;7 Player Traffic 0;5 Player Traffic 0");
}

TEST_F(CarContactTest, APickupRaisesDaojuAndTheFinishLineJieshuWithOne) {
    car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    car({.name = "Pickup",
         .type = CarMgr::kPickup,
         .pos = {0, 2.5f, 0},
         .size = {1, 1},
         .trigger = true});
    car({.name = "Traffic", .pos = {3, 6, 0}});
    // The line spans x from -2 to 8 but y only from 6.25 to 6.75, so it meets the traffic at y 6
    // and not the player at y 2.
    car({.name = "Finish",
         .type = CarMgr::kFinish,
         .pos = {3, 6.5f, 0},
         .size = {10, 0.5f},
         .trigger = true});
    stepFixed();
    auto raised = split(events("5, 9"));
    std::sort(raised.begin(), raised.end());
    // The last value tells the two apart: 1 for the finish line, 0 for the pickup. Traffic
    // crossing the line raises the event too, not just the player.
    EXPECT_EQ(raised, (std::vector<std::string>{"5 Traffic Finish 1", "9 Player Pickup 0"}));
}

TEST_F(CarContactTest, APickupTouchingAWallTurnsTowardsTheCentre) {
    wall(5.0f);
    // Half a unit wide on each side, the pickup reaches x 5.1 and so touches the wall placed at 5.
    CarMgr& pickup = car({.name = "Pickup",
                          .type = CarMgr::kPickup,
                          .pos = {4.6f, 2, 0},
                          .size = {1, 1},
                          .trigger = true});
    stepFixed();
    EXPECT_FLOAT_EQ(pickup.currentSpeedX, -3.0f);
    // Touching a wall does not count as collecting the pickup.
    EXPECT_EQ(events("9"), "");
}

// Trigger contacts are taken over by triggerEnterReturn, never by the solid
// contacts' switch; a hook event that turns it on takes over the rest.
TEST_F(CarContactTest, TheTriggerSwitchTakesOverTriggerContacts) {
    struct Case {
        const char* setup;
        const char* events;
    } cases[] = {
        {"", "9 Player Pickup 0"},
        {"TrackMgr.inst.collisionEnterReturn = true", "9 Player Pickup 0"},
        {"TrackMgr.inst.triggerEnterReturn = true", "-3 Player Pickup 0"},
        {"TrackMgr.inst.triggerEnterExFunc = true", "-6 Player Pickup 0;9 Player Pickup 0"},
        {"TrackMgr.inst.triggerEnterExFunc = true; handlers[-6] = function(car) "
         "TrackMgr.inst.triggerEnterReturn = true end",
         "-6 Player Pickup 0;-3 Player Pickup 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // The handlers are emptied as well, or a hook from one case would still run in the next.
        state().doString(std::string("records, handlers = {}, {}; ") + c.setup);
        CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
        CarMgr& pickup = car({.name = "Pickup",
                              .type = CarMgr::kPickup,
                              .pos = {0, 2.5f, 0},
                              .size = {1, 1},
                              .trigger = true});
        stepFixed();
        // With triggerEnterExFunc on, -6 comes first and the normal 9 follows. In the last case
        // the -6 handler sets triggerEnterReturn and -3 replaces 9, so that switch has to be read
        // after the hook has run.
        EXPECT_EQ(eventsOf("-3, -6, 9", "Player"), c.events);
        engine::destroyNow(player.sceneObject());
        engine::destroyNow(pickup.sceneObject());
        // The switches sit on the track, which outlives the cars of a case, so they are turned off
        // by hand.
        track_->collisionEnterReturn = track_->triggerEnterReturn = false;
        track_->triggerEnterExFunc = false;
        stepFixed();
    }
}

TEST_F(CarContactTest, TheSolidSwitchHandsTheContactToScripts) {
    track_->collisionEnterReturn = true;
    CarMgr& player = car({.name = "Player", .type = CarMgr::kPlayer, .pos = {0, 2, 0}});
    car({.name = "Traffic", .pos = {0, 3.95f, 0}, .harm = 10});
    player.currentSpeed = 200;
    stepFixed();
    // A single -2 stands in for the usual 2, 4, 7 and 8, and with them go the slowdown and the
    // damage checked below.
    EXPECT_EQ(eventsOf("-2, 2, 4, 7, 8", "Player"), "-2 Player contact:Traffic:2 0");
    EXPECT_FLOAT_EQ(player.currentSpeed, 200);
    EXPECT_FLOAT_EQ(player.currentHp, 100);
}

}  // namespace
}  // namespace city::test
