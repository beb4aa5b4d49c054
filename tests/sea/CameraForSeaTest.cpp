// The sea camera driven by scripted touches through the engine's input:
// voyages along the searched path, stop positions, marker taps, the camera
// kept inside the map, the wall scan and the fog the ship clears.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "SeaFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PolygonCollider.h"

namespace city::test {
namespace {

using Events = std::vector<std::string>;
using Cells = std::vector<SeaCell>;

// Drives the sea camera as the game does: a test builds a sea and a rig, taps the screen or calls
// tapAt directly, runs frames of 1/60 second, then checks the ship, the path list and the events
// the map script logged.
class CameraForSeaTest : public SeaFixture {
protected:
    // The script host starts first, because the map root's dispatcher is bound to the event module
    // that start() registers.
    CameraForSeaTest() {
        start();
        makeMapRoot();
    }

    engine::SceneObject& ship(SeaMapObj& sea) { return *sea.player; }
    // The index of the one look on show, -1 for none or several.
    static int lookShown(SeaMapObj& sea) {
        // -1 stands for none yet and -2 for several. With looks 1, 3 and 5 on, shown goes 1, -2,
        // -2, so a third active look cannot pass for the only one.
        int shown = -1;
        for (int i = 0; i < 8; ++i)
            if (sea.ship()->shipEffect.at(static_cast<size_t>(i))->isActive())
                shown = shown == -1 ? i : -2;
        return shown < 0 ? -1 : shown;
    }
};

TEST_F(CameraForSeaTest, CellsRoundToTheNearestWholeNumberWithHalvesGoingDown) {
    // Down means towards negative infinity, not towards zero: 2.5 gives 2 but -2.5 gives -3.
    // std::round would turn 2.5 into 3 and fail the first case.
    const struct {
        float value;
        int cell;
    } cases[] = {{2.5f, 2},  {2.6f, 3},   {-2.5f, -3}, {0.4f, 0},   {0.6f, 1},
                 {-0.4f, 0}, {-0.6f, -1}, {3.0f, 3},   {-3.0f, -3}, {2.49f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CameraForSea::getintPos(c.value), c.cell);
    }
    // 2^24 is the last accepted size. Floats are two apart beyond it, so the -16777218 tried below
    // is the first float past the negative limit.
    EXPECT_EQ(CameraForSea::getintPos(16777216.0f), 16777216);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -16777218.0f}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CameraForSea::getintPos(bad), std::out_of_range);
    }
}

TEST_F(CameraForSeaTest, AVoyageHaltsOneCellPastAStopPositionAndRaisesStopNpcOnce) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    ASSERT_TRUE(sea.AddStopMovePos(2, 0, "harbour"));
    frames(2);
    tapWorld({4.0f, 0.0f});
    EXPECT_EQ(controller.endPos, SeaCell(4, 0));
    // The list runs from the goal back to the ship's cell, so back() is where the voyage starts.
    EXPECT_EQ(controller.movePathList, (Cells{{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}));
    float previous = positionOf(ship(sea)).x;
    float longestStep = 0.0f;
    // 120 frames at 4 units a second allow 8 units of travel, twice the way to the goal, so the
    // ship rests at 3 because of the stop and not for lack of time.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        const float x = positionOf(ship(sea)).x;
        EXPECT_GE(x, previous) << "the ship only sails right";
        longestStep = std::fmax(longestStep, x - previous);
        previous = x;
    }
    EXPECT_LE(longestStep, 4.0f / 60.0f + 1e-4f) << "at most movementSpeed x frame time";
    EXPECT_GT(longestStep, 0.0f);
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(3.0f, 0.0f, 0.0f)) << "rests on the fourth cell";
    EXPECT_TRUE(controller.movePathList.empty());
    // events() empties the log as it reads, so the check after the second voyage sees only what
    // that voyage raised.
    EXPECT_EQ(events(), (Events{"StopNpc:harbour"}));
    EXPECT_EQ(lookShown(sea), 4) << "turned right for the steps it took";
    EXPECT_EQ(sea.stopMoveList()->size(), 0u) << "the stop was consumed";

    tapWorld({5.0f, 0.0f});
    frames(60);
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(events().empty()) << "a consumed stop does not halt the ship again";
}

TEST_F(CameraForSeaTest, TheShipSailsTheTieBrokenPathRoundAWallAndTurnsAtEachStep) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    // The wall fills (1, -1) to (1, 1). A diagonal step costs the same as a straight one, so the
    // ways round the top and the bottom both take four steps, and only the search's tie-breaking
    // picks the top. A change in neighbour or slot order shows up here.
    for (int y = -1; y <= 1; ++y)
        sea.AddObstacle(1, y);
    frames(2);
    tapWorld({2.0f, 0.0f});
    // Up first: (0, 1) is the first score-4 cell in storage order; then
    // (1, 2) is the last score-5 cell taken before (2, 1) scores 4.
    EXPECT_EQ(controller.movePathList, (Cells{{2, 0}, {2, 1}, {1, 2}, {0, 1}, {0, 0}}));
    std::vector<int> looks;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        const int look = lookShown(sea);
        // Only changes are recorded, so a look held for many frames counts once, and frames
        // without a single look are skipped. The path steps (0, +1), (+1, +1), (+1, -1) and (0,
        // -1) then give 2, 3, 5 and 6.
        if (look >= 0 && (looks.empty() || looks.back() != look)) looks.push_back(look);
    }
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(looks, (std::vector<int>{2, 3, 5, 6})) << "up, up-right, down-right, down";
}

TEST_F(CameraForSeaTest, ATapOnAMarkerReportsItAndNeverMovesTheShip) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    addMarker(sea, {2.0f, 1.0f}, "inn", true);
    addMarker(sea, {-3.0f, 2.0f}, "fort", false);
    frames(2);
    // The one-unit box around (2, 1) reaches from 1.5 to 2.5 and from 0.5 to 1.5, so a tap off its
    // centre still hits the marker.
    tapWorld({2.2f, 1.1f});
    tapWorld({-3.0f, 2.0f});
    frames(30);
    EXPECT_EQ(events(), (Events{"OnSeaNpc:inn:true", "OnSeaNpc:fort:false"}));
    EXPECT_TRUE(controller.movePathList.empty());
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(0.0f));

    // Child 0 is the inn, the first marker added. Once it is hidden, the same spot counts as open
    // sea and the tap starts a voyage there.
    sea.npc->placement().child(0).sceneObject().setActive(false);
    tapWorld({2.0f, 1.0f});
    frames(60);
    EXPECT_TRUE(events().empty()) << "a hidden marker takes no taps";
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(2.0f, 1.0f, 0.0f));
}

TEST_F(CameraForSeaTest, TapsAreTakenAtTheirCellFromTheShipsNearestCell) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    ship(sea).placement().setPosition({0.4f, 0.6f, 0.0f});
    frames(1);
    // Both halves go down, so 2.5 becomes 2 and -1.5 becomes -2. The ship at (0.4, 0.6) counts as
    // being on (0, 1), and it ends on the centre of the goal cell, not on the tapped point.
    controller.tapAt({2.5f, -1.5f});
    EXPECT_EQ(controller.startPos, SeaCell(0, 1));
    EXPECT_EQ(controller.endPos, SeaCell(2, -2));
    EXPECT_EQ(controller.movePathList.back(), SeaCell(0, 1));
    EXPECT_EQ(controller._targetPosition, glm::vec2(0.4f, 0.6f))
        << "the ship first snaps its target to where it is";
    frames(120);
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(2.0f, -2.0f, 0.0f));
}

TEST_F(CameraForSeaTest, ATapWhileSailingReplansFromTheShipsNearestCell) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    frames(1);
    controller.tapAt({6.0f, 0.0f});
    // At 4 units a second, 25 frames carry the ship at most 25 x 4/60 = 1.67 units, which puts the
    // second tap in the middle of a step.
    frames(25);
    const glm::vec2 at(positionOf(ship(sea)));
    ASSERT_GT(at.x, 1.0f);
    ASSERT_LT(at.x, 2.0f) << "between two cells";
    controller.tapAt({1.0f, 4.0f});
    // The nearest cell is 1 or 2 depending on the exact spot between them, so it is worked out
    // from the position just read.
    EXPECT_EQ(controller.startPos, SeaCell(CameraForSea::getintPos(at.x), 0));
    EXPECT_EQ(controller.movePathList.back(), controller.startPos);
    EXPECT_EQ(controller._targetPosition, at);
    frames(120);
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(1.0f, 4.0f, 0.0f));
    EXPECT_TRUE(controller.movePathList.empty());
}

TEST_F(CameraForSeaTest, ATapOnTheShipsOwnCellFindsOneCellAndTheNextFrameClearsIt) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    frames(1);
    // The tap rounds to (0, 0), where the ship already is. Start and goal coincide, so the search
    // succeeds with that single cell, and the next frame uses it up without moving the ship.
    controller.tapAt({0.2f, -0.3f});
    EXPECT_EQ(controller.movePathList, (Cells{{0, 0}}));
    frames(1);
    EXPECT_TRUE(controller.movePathList.empty());
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(0.0f));
}

TEST_F(CameraForSeaTest, AnUnreachableTapLeavesTheShipOnItsCourse) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    sea.AddObstacle(-5, 3);
    frames(1);
    controller.tapAt({6.0f, 0.0f});
    frames(20);
    // This is a copy, and no frame runs during the taps below, so a difference can only come from
    // a tap that replaced the course.
    const Cells course = controller.movePathList;
    ASSERT_FALSE(course.empty());
    // The targets are a wall cell, cells on or beyond the border (with half sizes 12 and 8,
    // sailing cells stop at 11 and 7), and values that fit no cell. getintPos throws for the last
    // group, and tapAt must not let that escape.
    for (glm::vec2 unreachable :
         {glm::vec2(-5.0f, 3.0f), glm::vec2(12.0f, 0.0f), glm::vec2(0.0f, -8.0f),
          glm::vec2(40.0f, 40.0f), glm::vec2(std::nanf(""), 0.0f), glm::vec2(0.0f, 1e30f),
          glm::vec2(-INFINITY, 2.0f)}) {
        SCOPED_TRACE(unreachable.x);
        controller.tapAt(unreachable);
        EXPECT_EQ(controller.movePathList, course);
    }
    frames(180);
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(6.0f, 0.0f, 0.0f));
}

TEST_F(CameraForSeaTest, TheCameraFollowsTheShipWithinTheMapsClosedLimits) {
    // The centre may go as far as the map's half size less the view's: 12 - 8.889 = 3.111 across
    // and 8 - 5 = 3 up, so a ship at (11, 7) leaves the camera at (3.111, 3). On the 5 x 3 map the
    // limits cross, with the lower at 3.889 and the upper at -3.889.
    const struct {
        int halfWidth;
        int halfHeight;
        glm::vec2 ship;
        glm::vec2 centre;
    } cases[] = {
        // 16:9 at half-height 5: half width 8.889.
        {12, 8, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {12, 8, {11.0f, 7.0f}, {3.1111f, 3.0f}},
        {12, 8, {-11.0f, -7.0f}, {-3.1111f, -3.0f}},
        {12, 8, {2.5f, -2.5f}, {2.5f, -2.5f}},
        // A map narrower than the view: the upper limit wins.
        {5, 3, {0.0f, 0.0f}, {-3.8889f, -2.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.halfWidth << " " << c.ship.x << "," << c.ship.y);
        // Clearing the scene also destroys the map root and the previous rig, so both are built
        // anew for each case. camera_ is stale until makeRig sets it again.
        runtime_.scene().clear();
        makeMapRoot();
        SeaMapObj& sea = makeSea(c.halfWidth, c.halfHeight);
        makeRig(&sea);
        ship(sea).placement().setPosition(glm::vec3(c.ship, 0.0f));
        frames(1);
        const glm::vec3 at = camera_->placement().position();
        EXPECT_NEAR(at.x, c.centre.x, 1e-3f);
        EXPECT_NEAR(at.y, c.centre.y, 1e-3f);
        EXPECT_FLOAT_EQ(at.z, -10.0f);
    }
}

TEST_F(CameraForSeaTest, WhileSailingAnywhereTheCameraStaysWithinItsLimits) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    // A frame now covers 0.5 units, so the 90 frames per target allow 45 units, enough for the 22
    // cells between opposite corners.
    controller.movementSpeed = 30.0f;
    frames(1);
    float widest = 0.0f;
    float tallest = 0.0f;
    for (glm::vec2 target : {glm::vec2(11, 7), glm::vec2(-11, -7), glm::vec2(-11, 7)}) {
        controller.tapAt(target);
        for (int i = 0; i < 90; ++i) {
            frames(1);
            widest = std::fmax(widest, std::fabs(camera_->placement().position().x));
            tallest = std::fmax(tallest, std::fabs(camera_->placement().position().y));
        }
        EXPECT_EQ(glm::vec2(positionOf(ship(sea))), target);
    }
    // Comparing the largest offset with the limit proves two things at once: the camera got as far
    // as the limit, and no sampled frame went past it.
    EXPECT_NEAR(widest, 12.0f - 5.0f * 16.0f / 9.0f, 1e-3f);
    EXPECT_NEAR(tallest, 3.0f, 1e-3f);
}

TEST_F(CameraForSeaTest, TheWallScanMarksPolygonCellsAndOneCellPerBox) {
    SeaMapObj& sea = makeSea(6, 4);
    // A leftover cell that matches no collider; it must be gone after the scan.
    sea.AddObstacle(-6, -4);
    auto& walls = engine::SceneObject::create("Walls");
    auto& reef = engine::SceneObject::create("Reef", &walls.placement());
    auto& polygon = reef.addComponent<engine::PolygonCollider>();
    // The centres of cells 2 and 4 lie outside this shape, which spans 2.3 to 3.7, yet both are
    // expected as obstacles. A cell therefore counts when the shape reaches into it, not only when
    // it covers the centre.
    polygon.setPoints({{2.3f, -0.2f}, {3.7f, -0.2f}, {3.7f, 0.2f}, {2.3f, 0.2f}});
    auto& rock = engine::SceneObject::create("Rock", &walls.placement());
    rock.placement().setPosition({-3.0f, 2.0f, 0.0f});
    auto& box = rock.addComponent<engine::BoxCollider>();
    // Around (-3, 2) the box spans x from -4.5 to -1.5, which is cells -4, -3 and -2, but only
    // (-4, 2) is expected.
    box.setSize({3.0f, 1.0f});
    // The rig stays off until walls and showMark are set, so that the controller already has them
    // when it first runs.
    CameraForSea& controller = makeRig(&sea, false);
    controller.walls = engine::Ref<engine::SceneObject>(walls);
    controller.showMark = true;
    controller.sceneObject().placement().parent()->sceneObject().setActive(true);
    frames(1);
    EXPECT_EQ(sea.obstacle(), (Cells{{2, 0}, {3, 0}, {4, 0}, {-4, 2}}))
        << "old cells cleared; the box marks only the first cell in walk order";
    EXPECT_FALSE(polygon.enabled());
    EXPECT_FALSE(box.enabled());
    EXPECT_FALSE(CameraForSea::isObstacle(2, 0, polygon)) << "a disabled shape covers nothing";
}

TEST_F(CameraForSeaTest, TapsReachTheCameraOnlyWhileItsRigIsOn) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    engine::SceneObject& rig = controller.sceneObject().placement().parent()->sceneObject();
    frames(2);
    ASSERT_NE(controller.tapGesture(), nullptr);
    rig.setActive(false);
    const glm::vec2 screen(camera_->worldToScreen({2.0f, 0.0f, 0.0f}));
    runtime_.input().touchBegan(0, screen);
    frames(1);
    runtime_.input().touchEnded(0, screen);
    frames(30);
    // (0, 0) is the value endPos starts with. A search for the tapped (2, 0) would have
    // overwritten it.
    EXPECT_EQ(controller.endPos, SeaCell(0, 0)) << "no search while the rig is off";
    rig.setActive(true);
    tapWorld({2.0f, 0.0f});
    frames(60);
    EXPECT_EQ(controller.endPos, SeaCell(2, 0));
    EXPECT_EQ(positionOf(ship(sea)), glm::vec3(2.0f, 0.0f, 0.0f));
}

TEST_F(CameraForSeaTest, AShipFarOffTheGridStopsSailingAndTakesNoVoyage) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    frames(1);
    controller.tapAt({6.0f, 0.0f});
    frames(10);
    ASSERT_FALSE(controller.movePathList.empty());
    // getintPos rejects a value this large, so the ship has no cell to sail from: the running
    // voyage is dropped, and even a tap on the valid cell (1, 1) finds no path.
    ship(sea).placement().setPosition({3e30f, 0.0f, 0.0f});
    controller.SetShipDir();
    frames(2);
    EXPECT_TRUE(controller.movePathList.empty());
    controller.tapAt({1.0f, 1.0f});
    EXPECT_TRUE(controller.movePathList.empty());
}

TEST_F(CameraForSeaTest, WithoutAShipTapsAndFramesDoNothing) {
    SeaMapObj& sea = makeSea(12, 8);
    // The ship is removed before the rig exists, so even the controller's first frame has nothing
    // to follow and the camera keeps the position makeRig gave it.
    sea.player = nullptr;
    CameraForSea& controller = makeRig(&sea);
    frames(2);
    tapWorld({3.0f, 0.0f});
    frames(10);
    EXPECT_TRUE(controller.movePathList.empty());
    EXPECT_EQ(camera_->placement().position(), glm::vec3(0.0f, 0.0f, -10.0f));
}

TEST_F(CameraForSeaTest, TheFogClearsAroundTheShipAndReinitializeHidesTheSeaAgain) {
    SeaMapObj& sea = makeSea(12, 8);
    CameraForSea& controller = makeRig(&sea);
    EXPECT_FALSE(fog_->IsRevealed(0, 0)) << "before the first frame nothing is known";
    frames(1);
    // The fog includes the border cells: 2 x 12 + 1 columns by 2 x 8 + 1 rows.
    EXPECT_EQ(fog_->cellCount(), 25 * 17);
    EXPECT_TRUE(fog_->IsRevealed(0, 0));
    EXPECT_TRUE(fog_->IsRevealed(2, 1));
    EXPECT_FALSE(fog_->IsRevealed(2, 2)) << "sqrt 8 is beyond 2.5";
    EXPECT_FALSE(fog_->IsRevealed(8, 0));
    const int64_t around = fog_->revealedCount();
    // Cells within 2.5 of the ship: five in each of the columns -1, 0 and 1, and three in each of
    // -2 and 2, which makes 15 + 6 = 21.
    EXPECT_EQ(around, 21);
    controller.tapAt({8.0f, 0.0f});
    frames(150);
    EXPECT_TRUE(fog_->IsRevealed(8, 0));
    EXPECT_TRUE(fog_->IsRevealed(5, 2));
    EXPECT_FALSE(fog_->IsRevealed(-3, 0));
    // Moving the disc one cell to the right uncovers one new cell in each of its five rows, so
    // eight cells of sailing add 40.
    EXPECT_EQ(fog_->revealedCount(), 21 + 8 * 5);
    EXPECT_FALSE(fog_->IsRevealed(13, 0)) << "outside the map";

    fog_->Reinitialize();
    EXPECT_EQ(fog_->revealedCount(), 0);
    EXPECT_FALSE(fog_->IsRevealed(8, 0));
    frames(1);
    // Around (8, 0) the disc spans x from 6 to 10, still inside the map, so the count is the same
    // 21 as at the start.
    EXPECT_EQ(fog_->revealedCount(), around) << "only the ship's surroundings again";
}

}  // namespace
}  // namespace city::test
