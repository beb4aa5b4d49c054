// The track: view height, racing camera, the segment ring, and a race built
// from bundles made by our own tool (road, cars, walls, containers).
#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/ObjectTemplate.h"
#include "racing/RaceFixture.h"

namespace city::test {
namespace {

// Covers the road itself, first with bare holders and then with a race loaded from bundles. The
// plain tests set fields on TrackMgr, run fixed steps of 0.02 s and read back positions, view
// height and camera. The bundled tests go through MapMgr and LoadCar, where results arrive over
// later frames, so they settle before looking. Both kinds depend on TrackMgr::inst() naming the
// current track, which the last test checks across a replacement.
class TrackTest : public RaceFixture {};

// Track sizes count 100 to a world unit, and the view height is the road width times screen height
// over width: 10.24 * 1920 / 1080 = 18.204. The orthographic size is half of that. The camera's y
// is the same half, which puts the lower edge of the view at y 0.
TEST_F(TrackTest, TheViewHeightFitsTheRoadWidthToTheScreen) {
    struct Case {
        int width, height;
        float trackWidth;
        float viewHeight, cameraSize;
    } cases[] = {
        {1080, 1920, 1024, 18.204f, 9.102f},  // portrait
        {1920, 1080, 1024, 5.76f, 2.88f},     // landscape
        {1080, 1920, 800, 14.222f, 7.111f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.trackWidth);
        runtime_.display().setSize(c.width, c.height);
        TrackMgr& track = makeRace();
        track.trackWidth = c.trackWidth;
        auto& cameraObject = engine::SceneObject::create("RacingCamera");
        cameraObject.addComponent<engine::Camera>();
        cameraObject.addComponent<CameraForRacing>();
        stepFixed();
        EXPECT_NEAR(track.screenViewHeight, c.viewHeight, 1e-3);
        auto* camera = cameraObject.getComponent<engine::Camera>();
        EXPECT_TRUE(camera->orthographic());
        EXPECT_NEAR(camera->orthographicSize(), c.cameraSize, 1e-3);
        const glm::vec3 at = cameraObject.placement().position();
        EXPECT_NEAR(at.y, c.cameraSize, 1e-3);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.z, -5.0f);
        // Each case needs its own race and camera. Both go before the next makeRace(), and the
        // step lets the removal take effect while no race is present.
        engine::destroyNow(cameraObject);
        engine::destroyNow(*race_);
        stepFixed();
    }
}

// No race is made here, so the camera component has no track to take a view height from and must
// leave the size of 3 alone.
TEST_F(TrackTest, WithoutATrackTheCameraStays) {
    auto& cameraObject = engine::SceneObject::create("RacingCamera");
    auto& camera = cameraObject.addComponent<engine::Camera>();
    camera.setOrthographicSize(3.0f);
    cameraObject.addComponent<CameraForRacing>();
    stepFixed();
    EXPECT_EQ(camera.orthographicSize(), 3.0f);
}

// Holder i starts at (i + 0.5) * 10.24, so the second one is at 15.36. The limit is -1.5 * 10.24 =
// -15.36 and is strict: a holder exactly on it stays, one just below moves up by the whole ring of
// 3 * 10.24.
TEST_F(TrackTest, SegmentsLoopOnceBelowOneAndAHalfSegments) {
    TrackMgr& track = makeRace(3);
    stepFixed();
    EXPECT_FLOAT_EQ(track.tracks[1]->placement().localPosition().y, 0.5f * 10.24f + 10.24f);
    track.tracks[0]->placement().setLocalPosition({0, -15.36f, 0});
    track.tracks[1]->placement().setLocalPosition({0, -15.37f, 0});
    stepFixed();
    EXPECT_FLOAT_EQ(track.tracks[0]->placement().localPosition().y, -15.36f);
    EXPECT_NEAR(track.tracks[1]->placement().localPosition().y, -15.37f + 3 * 10.24f, 1e-4);
}

// hasStart stays false throughout. The wrap depends on where a holder is after scrolling, not on
// its local position: the first is at 5.12 - 30 = -24.88, past -15.36, and gains 2 * 10.24, while
// the second is at 15.36 - 30 = -14.64 and stays.
TEST_F(TrackTest, TheRoadScrollsAtTheSpeedEvenBeforeTheStart) {
    TrackMgr& track = makeRace(2);
    stepFixed();
    track.speed = 10.0f;
    stepFixed(150);  // 30 units: the first holder has wrapped, the second not yet
    EXPECT_NEAR(track.placement().position().y, -30.0f, 1e-3);
    EXPECT_NEAR(track.tracks[0]->placement().position().y, 5.12f - 30.0f + 20.48f, 1e-3);
    EXPECT_NEAR(track.tracks[1]->placement().position().y, 15.36f - 30.0f, 1e-3);
    // ResetPos undoes the wrap as well as the scroll: the first holder is back at its starting
    // 5.12.
    track.ResetPos();
    EXPECT_EQ(track.placement().position(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(track.tracks[0]->placement().localPosition().y, 5.12f);
}

// The good step first moves the road to -0.2, so staying put can be told from a reset to the
// origin. The wall has no offset of its own and must match the track's position. A NaN that got
// through would fail too, since it equals nothing.
TEST_F(TrackTest, NonFiniteSpeedsNeverReachTheWorld) {
    TrackMgr& track = makeRace(2);
    auto& wall = engine::SceneObject::create("Wall", &track.placement());
    wall.addComponent<engine::BoxCollider>();
    track.speed = 10.0f;
    stepFixed();
    const glm::vec3 before = track.placement().position();
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        track.speed = bad;
        stepFixed(2);
        EXPECT_EQ(track.placement().position(), before) << bad;
        EXPECT_EQ(wall.placement().position(), before) << bad;
    }
}

// A race as the map manager loads it: the race root from its template under
// the map root, its road from the segment template, cars through the track.
class BundledRaceTest : public RaceFixture {
protected:
    BundledRaceTest() {
        // The holders are given to TrackMgr as paths that start at the template's root, so
        // renaming an object here means changing its path too.
        writeSource("race/RaceRoot.json", R"({"objects": [{"name": "Race", "children": [
            {"name": "Track", "components": [{"type": "TrackMgr", "fields": {"tracks": [
                {"ref": "Race/Track/H0"}, {"ref": "Race/Track/H1"}, {"ref": "Race/Track/H2"}]}}],
             "children": [{"name": "H0"}, {"name": "H1"}, {"name": "H2"}]},
            {"name": "Player"}, {"name": "Npc"}]}]})");
        // The right wall is listed before the left one, so a track that took the walls by
        // component order would get them the wrong way round.
        writeSource("race/Road.json", R"({"objects": [{"name": "Road", "tag": "Track",
            "components": [
                {"type": "BoxCollider", "fields": {"size": [0.2, 10.24], "offset": [5.2, 0]}},
                {"type": "BoxCollider", "fields": {"size": [0.2, 10.24], "offset": [-5.2, 0]}}]}]})");
        writeSource("race/Car.json", R"({"objects": [{"name": "Car", "components": [
            {"type": "RigidBody", "fields": {"lockRotation": true}},
            {"type": "BoxCollider", "fields": {"size": [1, 2]}}, {"type": "CarMgr"}]}]})");
        writeSource("race/Plain.json", R"({"objects": [{"name": "Plain"}]})");
        // The names are lower case while the tests ask for race@RaceRoot or race@Car, so these
        // loads also rely on lookup ignoring case.
        build(R"({"race": [
            {"file": "race/RaceRoot.json", "name": "race@raceroot", "type": "template"},
            {"file": "race/Road.json", "name": "race@road", "type": "template"},
            {"file": "race/Car.json", "name": "race@car", "type": "template"},
            {"file": "race/Plain.json", "name": "race@plain", "type": "template"}]})");
        initialize();
        makeMapRoot();
    }

    // The race as scripts ask the map manager for it.
    TrackMgr& loadRace() {
        mapMgr_->LoadRacingMap("race@RaceRoot", "race@Road");
        // The race is not there when LoadRacingMap returns; the frames run here let the root and
        // its road arrive before inst() is read.
        settle(5);
        track_ = TrackMgr::inst();
        EXPECT_NE(track_, nullptr);
        race_ = track_->raceRoot();
        EXPECT_EQ(race_->parent(), mapRoot_);
        return *track_;
    }
};

// The screen size is set before loading because the camera size depends on it; 9.102 is half the
// portrait view height. Each holder gets a road of its own, but the wall references must point at
// the one in the last holder.
TEST_F(BundledRaceTest, TheLastSegmentGivesTheWallsAndSwitchesTheCamera) {
    runtime_.display().setSize(1080, 1920);
    TrackMgr& track = loadRace();
    for (const auto& holder : track.tracks)
        EXPECT_EQ(holder->placement().childCount(), 1);
    ASSERT_TRUE(track.leftTrackBC);
    ASSERT_TRUE(track.rightTrackBC);
    EXPECT_EQ(track.leftTrackBC->offset().x, -5.2f);
    EXPECT_EQ(&track.leftTrackBC->sceneObject(),
              &track.tracks[2]->placement().child(0).sceneObject());
    EXPECT_TRUE(rig_->isActive());
    ASSERT_TRUE(track.cameraForRacing);
    EXPECT_EQ(track.cameraForRacing.get(), rig_->getComponent<CameraForRacing>());
    EXPECT_NEAR(rig_->getComponent<engine::Camera>()->orthographicSize(), 9.102f, 1e-3);
    EXPECT_EQ(text("return table.concat(mapFinished, ';')"), "-1,2");
}

// After the position, LoadCar takes top speed, acceleration time, hit points, mass, harm,
// direction, approach speed and approach distance. The player and rival set the track's
// references, and the other two land in Npc in the order they were requested. Traffic is at its
// full speed of 200 from the start.
TEST_F(BundledRaceTest, CarsGoIntoTheirContainersConfiguredAndAClearRemovesThem) {
    TrackMgr& track = loadRace();
    track.LoadCar(7, "race@Car", CarMgr::kPlayer, {0, 2, 0}, 300, 1, 50, 80, 0, 0, 0, 0);
    track.LoadCar(8, "race@Car", CarMgr::kRival, {2, 2, 0}, 300, 1, 50, 80, 0, 0, 0, 0);
    track.LoadCar(9, "race@Car", CarMgr::kTraffic, {-2, 9, 0}, 200, 1, 50, 80, 5, 1, 0, 3);
    track.LoadCar(10, "race@Plain", CarMgr::kObstacle, {2, 9, 0}, 0, 1, 50, 80, 0, 0, 0, 0);
    settle(5);
    ASSERT_TRUE(track.player);
    ASSERT_TRUE(track.otherPlayer);
    EXPECT_EQ(track.player->baseId, 7);
    EXPECT_EQ(track.player->sceneObject().parent()->name(), "Player");
    EXPECT_EQ(track.otherPlayer->baseId, 8);
    engine::Placement* npc = race_->placement().find("Npc");
    ASSERT_EQ(npc->childCount(), 2);  // a template without CarMgr stays as it is
    auto* traffic = npc->child(0).sceneObject().getComponent<CarMgr>();
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->currentSpeed, 200);
    EXPECT_EQ(traffic->approachDis, 3);
    EXPECT_EQ(traffic->direction, 1);
    // Oncoming: turned half way round the X axis, its up now points down.
    EXPECT_NEAR(traffic->placement().directionToWorld({0, 1, 0}).y, -1.0f, 1e-5);
    EXPECT_NEAR(traffic->placement().directionToWorld({0, 0, 1}).z, -1.0f, 1e-5);
    EXPECT_EQ(traffic->sceneObject().getComponent<engine::RigidBody>()->mass(), 80.0f);
    EXPECT_EQ(npc->child(1).sceneObject().name(), "Plain");
    // Clearing goes by CarMgr, so Plain is the one child left in Npc, and both driver references
    // become empty.
    track.ClearAllCar();
    settle();
    EXPECT_FALSE(track.player);
    EXPECT_FALSE(track.otherPlayer);
    EXPECT_EQ(npc->childCount(), 1);
}

// The container is removed before the request, so the loaded car has no parent to go to. A loaded
// object keeps its template's name, which makes the search for "Car" a check that none is left
// anywhere in the scene.
TEST_F(BundledRaceTest, WithoutContainersANewCarIsDiscarded) {
    TrackMgr& track = loadRace();
    engine::destroyNow(race_->placement().find("Npc")->sceneObject());
    track.LoadCar(9, "race@Car", CarMgr::kTraffic, {0, 9, 0}, 200, 1, 50, 80, 5, 0, 0, 0);
    settle(5);
    EXPECT_EQ(engine::SceneObject::find("Car"), nullptr);
}

// From the second load on, first, track_ and race_ still refer to the replaced race, so the checks
// go through inst(). One child under the map root means the old race is gone, and its removal must
// not clear the new track's place in inst().
TEST_F(BundledRaceTest, TheNextRaceRootsTrackTakesOverFromTheOneItReplaces) {
    TrackMgr& first = loadRace();
    EXPECT_EQ(TrackMgr::inst(), &first);
    // The map manager detaches the old field as the new one arrives.
    mapMgr_->LoadRacingMap("race@RaceRoot", "race@Road");
    settle(5);
    TrackMgr* second = TrackMgr::inst();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->raceRoot()->parent(), mapRoot_);
    EXPECT_EQ(mapRoot_->placement().childCount(), 1);
    engine::destroyNow(*second->raceRoot());
    EXPECT_EQ(TrackMgr::inst(), nullptr);
}

}  // namespace
}  // namespace city::test
