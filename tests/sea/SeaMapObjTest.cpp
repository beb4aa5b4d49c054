// Stop positions, ship directions and random events of the sea map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "sea/SeaMapObj.h"
#include "sea/ShipDir.h"

namespace {

using city::SeaMapObj;
using city::ShipDir;
using engine::SceneObject;

// Each test drives one new sea map through its public calls and reads the result back from the
// stop list, the ship's images or the event objects. The helpers hide two details: the stop list
// can be null, and the ship's images are separate scene objects whose active flags tell which
// direction is shown. Ship and event tests must first set map.player, and makeShip does that.
class SeaMapObjTest : public ::testing::Test {
protected:
    // Whether `npcId` still has a stop position.
    bool stops(const std::string& npcId) const {
        // The list is null until the first stop position is added, so the pointer is tested before
        // the lookup.
        return map.stopMoveList() && map.stopMoveList()->find(npcId).has_value();
    }

    // A ship with `images` direction images, all shown.
    ShipDir& makeShip(int images) {
        SceneObject& ship = SceneObject::create("ship");
        ShipDir& dir = ship.addComponent<ShipDir>();
        // The position in shipEffect is the direction number, so the images must be added in
        // order.
        for (int i = 0; i < images; ++i)
            dir.shipEffect.emplace_back(
                SceneObject::create("look" + std::to_string(i), &ship.placement()));
        map.player = ship;
        return dir;
    }

    // The index of each shown image.
    static std::vector<int> shown(const ShipDir& dir) {
        std::vector<int> out;
        for (size_t i = 0; i < dir.shipEffect.size(); ++i)
            if (dir.shipEffect[i]->isActive()) out.push_back(static_cast<int>(i));
        return out;
    }

    // Members are initialised in declaration order, so the runtime has to stay above map, whose
    // initialiser already creates a scene object.
    engine::Runtime runtime;
    SeaMapObj& map = SceneObject::create("sea").addComponent<SeaMapObj>();
};

TEST_F(SeaMapObjTest, AStopPositionStopsTheShipOnceWhenConsumed) {
    EXPECT_FALSE(map.CheckPos(3, 4, true));
    EXPECT_TRUE(map.AddStopMovePos(3, 4, "harbour"));
    // An id can hold only one stop. The second add is refused although its cell differs, and the
    // next line shows that the first cell, (3, 4), is kept.
    EXPECT_FALSE(map.AddStopMovePos(5, 5, "harbour"));
    EXPECT_EQ(map.stopMoveList()->find("harbour"), city::SeaCell(3, 4));
    // Both coordinates must match: (3, 5) shares only x with the stop.
    EXPECT_FALSE(map.CheckPos(3, 5, true));
    EXPECT_TRUE(map.CheckPos(3, 4, true));
    EXPECT_FALSE(stops("harbour"));
    EXPECT_FALSE(map.CheckPos(3, 4, true));
}

TEST_F(SeaMapObjTest, AStopPositionKeptWithoutClearStopsEveryTime) {
    map.AddStopMovePos(1, 1, "isle");
    EXPECT_TRUE(map.CheckPos(1, 1, false));
    EXPECT_TRUE(map.CheckPos(1, 1, false));
    EXPECT_TRUE(stops("isle"));
}

TEST_F(SeaMapObjTest, RemovingAStopPositionFailsOnlyBeforeAnyWasAdded) {
    EXPECT_FALSE(map.RemoveStopMovePos("nobody"));
    EXPECT_EQ(map.stopMoveList(), nullptr);
    map.AddStopMovePos(0, 0, "a");
    // Once a list exists, removing an unknown id also returns true, so the result does not tell
    // whether an entry was removed.
    EXPECT_TRUE(map.RemoveStopMovePos("nobody"));
    EXPECT_TRUE(map.RemoveStopMovePos("a"));
    EXPECT_FALSE(map.CheckPos(0, 0, true));
}

// On a shared cell the first in storage order wins; a removed entry's slot
// goes to the next one added.
TEST_F(SeaMapObjTest, SharedCellsStopForTheFirstEntryInStorageOrder) {
    map.AddStopMovePos(2, 2, "first");
    map.AddStopMovePos(2, 2, "second");
    map.AddStopMovePos(2, 2, "third");
    map.RemoveStopMovePos("first");
    // "first" held the first slot and freed it, so "late" moves in ahead of "second" and "third"
    // although it was added last.
    map.AddStopMovePos(2, 2, "late");
    const std::vector<std::string> order{"late", "second", "third"};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(map.CheckPos(2, 2, true));
        // Each check consumes one entry. After round 0 only "late" is gone, so stops() must be
        // true for j = 1 and 2.
        for (size_t j = 0; j < order.size(); ++j)
            EXPECT_EQ(stops(order[j]), j > i) << order[j];
    }
    EXPECT_FALSE(map.CheckPos(2, 2, true));
}

TEST_F(SeaMapObjTest, TheShipTurnsToTheImageOfEachDirection) {
    ShipDir& dir = makeShip(ShipDir::kDirections);
    // From (5, 5) the images run from negative x by way of positive y and back round. Only the
    // signs of the differences count: (-900, 7) gives -905 and +2, the same image 1 as (4, 6).
    const struct {
        int tx, ty, image;
    } cases[] = {{4, 5, 0}, {4, 6, 1}, {5, 6, 2}, {6, 6, 3},   {6, 5, 4},
                 {6, 4, 5}, {5, 4, 6}, {4, 4, 7}, {-900, 7, 1}};
    for (const auto& c : cases) {
        map.SetShipDir(5, 5, c.tx, c.ty);
        EXPECT_EQ(shown(dir), std::vector<int>{c.image}) << c.tx << ", " << c.ty;
    }
    // A target equal to the ship's own cell has no direction, so image 1 from the last case stays.
    map.SetShipDir(5, 5, 5, 5);
    EXPECT_EQ(shown(dir), std::vector<int>{1});
    // Index 8 is one past the last image, 7. No image matches it, so all of them are hidden.
    dir.SetShipEffect(8);
    EXPECT_TRUE(shown(dir).empty());
}

TEST_F(SeaMapObjTest, AShipWithoutEightImagesLogsAndKeepsItsLook) {
    auto capture = std::make_shared<engine::log::CaptureSink>();
    engine::log::addSink(capture);
    ShipDir& dir = makeShip(7);
    map.SetShipDir(5, 5, 4, 6);
    // The sink is removed before the checks, so it stays registered only around the call under
    // test.
    engine::log::removeSink(capture);
    EXPECT_EQ(shown(dir).size(), 7u);
    EXPECT_EQ(capture->count("配置8个方向"), 1u);
}

TEST_F(SeaMapObjTest, ARandomEventShowsAtTheShipAndHidesTheOthers) {
    // The ship needs no images here, since it only supplies the position.
    makeShip(0);
    map.player->placement().setLocalPosition({3, -2, 0});
    SceneObject& events = SceneObject::create("events");
    map.randomEvent = events;
    for (int i = 0; i < 3; ++i)
        SceneObject::create("event" + std::to_string(i), &events.placement());
    auto activeOf = [&] {
        std::vector<bool> out;
        for (const auto& child : events.children())
            out.push_back(child->isActive());
        return out;
    };
    map.ShowRandomEvent(1);
    EXPECT_EQ(activeOf(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(events.children()[1]->placement().localPosition(), glm::vec3(3, -2, 0));
    map.ShowRandomEvent(-1);
    EXPECT_EQ(activeOf(), (std::vector<bool>{false, false, false}));
    // With three children the valid indexes are 0 to 2, so 3 hides every event just as -1 does.
    map.ShowRandomEvent(3);
    EXPECT_EQ(activeOf(), (std::vector<bool>{false, false, false}));
}

}  // namespace
