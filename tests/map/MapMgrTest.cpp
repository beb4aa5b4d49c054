// The map manager: city, sea and racing fields, the opening zoom, the rigs,
// day and night and the relays, through real bundles and the real script host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MapFixture.h"
#include "map/MapObj.h"
#include "sea/SeaMapObj.h"

namespace city::test {
namespace {

using engine::SceneObject;
using Events = std::vector<std::string>;

// The bundle "maps": a city whose root map object has a night overlay and a
// home container, with a second map object in a hidden quarter; a house; a
// sea map with its marker container; a race root.
class MapMgrTest : public MapFixture {
protected:
    // The sources are written before start, because its manifest names them by file. Both night
    // overlays and the Quarter are saved inactive, so an overlay found active later was switched
    // on by the manager, and a reaction from Inner proves that inactive branches are reached as
    // well.
    MapMgrTest() {
        writeSource("city.json", R"({"objects": [{"name": "City",
            "components": [{"type": "mapObj", "fields": {"nightObj": {"ref": "City/Night"},
                "homeBuilding": {"ref": "City/Home"}}}],
            "children": [{"name": "Night", "active": false}, {"name": "Home"},
                {"name": "Quarter", "active": false, "children": [{"name": "Inner",
                    "components": [{"type": "mapObj", "fields": {
                        "nightObj": {"ref": "City/Quarter/Inner/InnerNight"},
                        "homeBuilding": {"ref": "City/Quarter/Inner/InnerHome"}}}],
                    "children": [{"name": "InnerNight", "active": false},
                        {"name": "InnerHome"}]}]}]}]})");
        writeTemplate("house.json", "House");
        writeTemplate("race.json", "Race");
        writeSource("sea.json", R"({"objects": [{"name": "Sea",
            "components": [{"type": "SeaMapObj", "fields": {"mapWidth": 10, "mapHeight": 10,
                "npc": {"ref": "Sea/Npc"}}}],
            "children": [{"name": "Npc"}]}]})");
        start(R"({"maps": [{"file": "city.json", "name": "city", "type": "template"},
            {"file": "house.json", "name": "house", "type": "template"},
            {"file": "race.json", "name": "race", "type": "template"},
            {"file": "sea.json", "name": "sea", "type": "template"}]})");
        manager_ = &makeMapRoot();
        controller_ = &makeCityRig();
        manager_->mapCamera = cityRig_;
        // These two rigs carry no sea or racing camera component. The sea and race tests depend on
        // that: switching to the sea raises no event, and SetRacingMapCamera returns null.
        manager_->seaCamera = makeRig("SeaRig", false);
        manager_->racingCamera = makeRig("RaceRig", false);
    }

    // The map height comes before the width in the call: 39.02 is the height and 45.06 the width,
    // which the half extents 19.51 and 22.53 in the tests are taken from. The map id counts from
    // 1, while nowMapIndex counts from 0.
    void showCity(int mapId, float defaultScale, float minScale = 5.5f, float maxScale = 15.0f,
                  const std::string& url = "Maps@Maps/City") {
        manager_->SetNowMap(mapId, 39.02f, 45.06f, url, minScale, maxScale, 5.0f, 16.0f,
                            defaultScale);
    }
    // Frames until an event arrives (at most ten).
    Events awaitEvents() {
        // Stops at the first frame that delivers something and returns an empty list if ten frames
        // pass without an event. Tests that later expect events() to be empty rely on the
        // opening's event having been taken here.
        Events seen;
        for (int i = 0; i < 10 && seen.empty(); ++i) {
            frames(1);
            seen = events();
        }
        return seen;
    }
    SceneObject& root() { return manager_->sceneObject(); }
    // The current field is taken to be the manager's first child, and null stands for no field at
    // all. Tests that care about leftovers of an earlier field also check that the root has
    // exactly one child.
    SceneObject* field() {
        return root().children().empty() ? nullptr : root().children().front().get();
    }
    // The path is relative to the manager's root and starts with the field's own name, as in
    // City/Night. A missing object gives null, and callers that dereference the result directly
    // need the field to have arrived first.
    SceneObject* child(const std::string& path) {
        engine::Placement* found = root().placement().find(path);
        return found ? &found->sceneObject() : nullptr;
    }

    MapMgr* manager_ = nullptr;
    CameraForMap* controller_ = nullptr;
};

TEST_F(MapMgrTest, TheCityOpensZoomedInWithinItsLimitsAndEasesToItsDefaultSize) {
    struct Case {
        int mapId;
        float defaultScale, minScale, maxScale;
        const char* opening;
    };
    // The opening size is the default size less 2, held between the smallest and largest size: 10
    // gives 8, 6 gives 4 and is raised to 5.5, 18 gives 16 and is lowered to 15. The default
    // itself is not held to the limits, so the zoom still comes to rest at 16.5 or 18 with a
    // largest size of 15.
    const Case cases[] = {
        {3, 10.0f, 5.5f, 15.0f, "8"},     // two units in
        {1, 6.0f, 5.5f, 15.0f, "5.5"},    // raised to the smallest size, not 4
        {2, 16.5f, 5.5f, 15.0f, "14.5"},  // above the largest size at rest, opening within it
        {4, 18.0f, 5.5f, 15.0f, "15"},    // lowered to the largest size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapId);
        // The cases share one camera, so it is first moved far off the map. Otherwise the position
        // check below could pass on a place left by the case before.
        mainCamera().placement().setPosition({100.0f, 100.0f, -10.0f});
        showCity(c.mapId, c.defaultScale, c.minScale, c.maxScale);
        EXPECT_EQ(manager_->nowMapIndex, c.mapId - 1);
        EXPECT_EQ(awaitEvents(),
                  (Events{"OnSetMapFinished:" + std::to_string(c.mapId - 1) + ":0:" + c.opening}));
        ASSERT_NE(field(), nullptr);
        EXPECT_EQ(field()->name(), "City");
        EXPECT_FLOAT_EQ(controller_->mapWidth, 45.06f);
        EXPECT_FLOAT_EQ(controller_->maxScale, c.maxScale);
        // Placed where the view at the default size fits the map's top right.
        const float right = 22.53f - 960.0f * c.defaultScale / 540.0f;
        // The camera stands half a view inside the map's edge. The orthographic size is half the
        // view's height, and 960/540 turns it into half the width. At size 10 the half width is
        // 17.78, so x is 22.53 - 17.78 = 4.75 and y is 19.51 - 10 = 9.51.
        const float top = 19.51f - c.defaultScale;
        EXPECT_NEAR(cameraPosition().x, right, 1e-4);
        EXPECT_NEAR(cameraPosition().y, top, 1e-4);
        frames(45);  // 0.75 s
        // Halfway through the opening the size must still be short of the default, which rules out
        // a zoom that jumps to its end.
        const float size = mainCamera().orthographicSize();
        const float opening = std::stof(c.opening);
        EXPECT_GT(size, std::min(opening, c.defaultScale) - 1e-4f);
        EXPECT_LT(size, c.defaultScale);
        // Pushed off the map before the opening ends: the boundary routine
        // brings it back once the zoom is over.
        mainCamera().placement().setPosition({-100.0f, -100.0f, -10.0f});
        // With the 45 frames before, this makes 91 frames, about 1.52 s and just past the end of
        // the opening, so both the zoom and the boundary routine have finished.
        frames(46);
        EXPECT_FLOAT_EQ(mainCamera().orthographicSize(), c.defaultScale);
        // Raised to the lower limit, then lowered to the upper one when the
        // view is wider than the map.
        EXPECT_NEAR(cameraPosition().x, std::min(-right, right), 1e-4);
        // At size 10 the x limits are -4.75 and 4.75, so a camera at -100 ends at -4.75. At 16.5
        // the half width is 29.33, wider than the half map, and right becomes -6.80: the camera is
        // raised to 6.80, then lowered to -6.80. Half the map's height exceeds all four sizes, so
        // y ends at -top.
        EXPECT_NEAR(cameraPosition().y, std::min(-top, top), 1e-4);
        EXPECT_TRUE(events().empty());
    }
}

TEST_F(MapMgrTest, TheOldCityGoesAtOnceAndAFailedLoadStillConfiguresTheCamera) {
    // The old field is inactive and has an inactive child, so its removal cannot depend on the
    // objects being active. It leaves the root during the call itself; that it is really destroyed
    // is checked through the Ref once frames have run.
    SceneObject& old = SceneObject::create("Old", &root().placement());
    SceneObject::create("Hidden", &old.placement()).setActive(false);
    old.setActive(false);
    engine::Ref<SceneObject> oldRef(old);
    showCity(1, 8.0f, 5.5f, 15.0f, "Maps@Maps/Missing");
    EXPECT_TRUE(root().children().empty()) << "removed before the replacement arrives";
    // The event comes even though no field arrived. Its size is 8 - 2 = 6, worked out from the
    // arguments and not from the template.
    EXPECT_EQ(awaitEvents(), (Events{"OnSetMapFinished:0:0:6"}));
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(field(), nullptr);
    EXPECT_FLOAT_EQ(controller_->maxx, 22.53f);
    EXPECT_TRUE(cityRig_->isActive());
}

TEST_F(MapMgrTest, WithoutAMapCameraTheFieldIsPlacedAndNothingIsRaised) {
    // The component is gone after this, so controller_ must not be used in the rest of the test.
    // Placing the field does not need the map camera, but raising the event does.
    engine::destroyNow(*controller_);
    showCity(2, 10.0f);
    frames(10);
    EXPECT_TRUE(events().empty());
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->name(), "City");
}

TEST_F(MapMgrTest, WithoutADispatcherNothingIsRaisedAndTheCameraIsStillSet) {
    engine::destroyNow(*root().getComponent<LuaTouchDispatcher>());
    showCity(2, 10.0f);
    frames(10);
    EXPECT_TRUE(events().empty());
    // The limits are set without a dispatcher too: 19.51 is half of 39.02. Ten frames into the
    // opening the size must lie strictly between its start at 8 and its end at 10.
    EXPECT_FLOAT_EQ(controller_->maxy, 19.51f);
    EXPECT_GT(mainCamera().orthographicSize(), 8.0f) << "the zoom runs";
    EXPECT_LT(mainCamera().orthographicSize(), 10.0f);
}

TEST_F(MapMgrTest, OnlyOneIsNightAndItReachesEveryMapObjectAndTheNextField) {
    // The value has to be remembered, as there is no map object yet to receive it; the city that
    // arrives later is then switched to night.
    manager_->SetMapToNight(1);  // before any map
    showCity(1, 10.0f);
    awaitEvents();
    ASSERT_NE(field(), nullptr);
    EXPECT_TRUE(child("City/Night")->isActive()) << "the next field opens at night";
    struct Case {
        int value;
        bool night;
    };
    // Starting with 2 makes the first case a real change, because the city opened at night.
    // dayorNight keeps the value as given, even -1, and just the comparison with 1 decides what
    // the overlays show.
    for (const Case& c : {Case{2, false}, Case{1, true}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.value);
        manager_->SetMapToNight(c.value);
        EXPECT_EQ(manager_->dayorNight, c.value);
        EXPECT_EQ(child("City/Night")->isActive(), c.night);
        EXPECT_EQ(child("City/Quarter/Inner/InnerNight")->isActive(), c.night)
            << "a map object in a hidden part hears it too";
    }
}

TEST_F(MapMgrTest, TheHomeBuildingReachesEveryMapObjectAtAnyDepth) {
    showCity(1, 10.0f);
    awaitEvents();
    manager_->SetHomeBuilding("Maps@Maps/House");
    frames(6);
    for (const char* home : {"City/Home", "City/Quarter/Inner/InnerHome"}) {
        SCOPED_TRACE(home);
        ASSERT_EQ(child(home)->children().size(), 1u);
        // An instance may carry a suffix after the template's name, so the name is tested as a
        // prefix: rfind with position 0 can match at the very start or not at all.
        EXPECT_EQ(child(home)->placement().child(0).sceneObject().name().rfind("House", 0), 0u);
    }
}

TEST_F(MapMgrTest, SeaRelaysAnswerFalseWithoutASeaMap) {
    showCity(1, 10.0f);
    awaitEvents();
    EXPECT_EQ(manager_->seaMap(), nullptr);
    EXPECT_FALSE(manager_->AddNpcObjToMap(1, 2, "Maps@Maps/House", "k", "name", true));
    EXPECT_FALSE(manager_->DelNpcObjToMap("k"));
    EXPECT_FALSE(manager_->ChangeNpcObjToMap("k", false));
    EXPECT_FALSE(manager_->AddStopMovePos(1, 2, "k"));
    EXPECT_FALSE(manager_->RemoveStopMovePos("k"));
    // These three calls return nothing, so their effect is judged by the scene. The frames that
    // follow give a load started by mistake, such as the house above, time to show up.
    manager_->AddMarkPos(1, 1);
    manager_->CleareObstacle();
    manager_->ShowRandomEvent(0);
    frames(6);
    EXPECT_EQ(field()->name(), "City") << "nothing was added";
    EXPECT_EQ(root().children().size(), 1u);
}

TEST_F(MapMgrTest, TheSeaReplacesTheCityWhenItArrivesAndTakesTheRelays) {
    showCity(2, 10.0f);
    awaitEvents();
    // Unlike SetNowMap, which clears the old field during the call, a sea load removes the city
    // when its template arrives.
    manager_->LoadSeaMap("Maps@Maps/Sea", 6);
    EXPECT_EQ(field()->name(), "City") << "the city stays until the sea arrives";
    frames(6);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->name(), "Sea");
    EXPECT_EQ(root().children().size(), 1u);
    EXPECT_EQ(manager_->nowMapIndex, -1);
    EXPECT_FALSE(cityRig_->isActive());
    EXPECT_TRUE(manager_->seaCamera->isActive());
    EXPECT_FALSE(manager_->racingCamera->isActive());
    EXPECT_TRUE(events().empty()) << "no sea camera on the rig: no event";

    SeaMapObj* sea = manager_->seaMap();
    ASSERT_NE(sea, nullptr);
    // The key decides, not the position: a second harbour at another place is refused. The relays
    // return what the sea map answers, so true and false both come through.
    EXPECT_TRUE(manager_->AddStopMovePos(1, 2, "harbour"));
    EXPECT_FALSE(manager_->AddStopMovePos(3, 3, "harbour")) << "the sea map's own answer";
    EXPECT_TRUE(manager_->RemoveStopMovePos("harbour"));
    // Marking the same cell twice leaves two entries, so the obstacle list keeps duplicates;
    // clearing removes both at once.
    manager_->AddMarkPos(3, 4);
    manager_->AddMarkPos(3, 4);
    EXPECT_EQ(sea->obstacle().size(), 2u);
    EXPECT_TRUE(sea->isObstacle({3, 4}));
    manager_->CleareObstacle();
    EXPECT_TRUE(sea->obstacle().empty());

    EXPECT_TRUE(manager_->AddNpcObjToMap(2.0f, 3.0f, "Maps@Maps/House", "k1", "Inn", true));
    EXPECT_TRUE(manager_->AddNpcObjToMap(4.0f, 4.0f, "Maps@Maps/Nothing", "k2", "Gone", false))
        << "true at once, even for a template that will not arrive";
    frames(6);
    // Two requests were accepted, but k2 names a template that is missing, so one marker stands
    // under the container. The coordinates are used directly as its local position, with z at 0.
    ASSERT_EQ(sea->npc->children().size(), 1u);
    const glm::vec3 at = sea->npc->placement().child(0).localPosition();
    EXPECT_EQ(at, glm::vec3(2.0f, 3.0f, 0.0f));
    EXPECT_FALSE(manager_->DelNpcObjToMap("nobody"));
    EXPECT_EQ(sea->npc->children().size(), 1u);
}

TEST_F(MapMgrTest, ASeaLoadThatFailsChangesNothingAndANonSeaTemplateLeavesNoField) {
    showCity(2, 10.0f);
    awaitEvents();
    manager_->LoadSeaMap("Maps@Maps/Nothing", 6);
    frames(6);
    EXPECT_EQ(field()->name(), "City");
    EXPECT_EQ(manager_->nowMapIndex, 1);
    EXPECT_TRUE(cityRig_->isActive());

    // This template loads but has no SeaMapObj. The city is removed and the index reset before
    // that shows, and the house does not stay in the scene either, while the rigs are left alone.
    // A template that fails to load, as above, touches none of these.
    manager_->LoadSeaMap("Maps@Maps/House", 6);
    frames(6);
    EXPECT_EQ(field(), nullptr) << "the city went; the house is no sea map";
    EXPECT_EQ(SceneObject::find("House"), nullptr);
    EXPECT_EQ(manager_->nowMapIndex, -1);
    EXPECT_TRUE(cityRig_->isActive()) << "the rigs switch only for a sea map";
}

TEST_F(MapMgrTest, TheRaceIsPlacedAndItsCameraSwitchRaisesTypeTwo) {
    showCity(2, 10.0f);
    awaitEvents();
    manager_->LoadRacingMap("Maps@Maps/Race", "Maps@Maps/Track");
    EXPECT_EQ(field()->name(), "City");
    frames(6);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->name(), "Race");
    EXPECT_EQ(manager_->nowMapIndex, -1);
    // Placing the race neither raises the event nor switches the rigs; both wait for
    // SetRacingMapCamera. That call does its work even when it returns null for want of a racing
    // camera.
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(MapMgr::inst(), manager_);
    EXPECT_EQ(MapMgr::inst()->SetRacingMapCamera(), nullptr) << "no racing camera on the rig";
    EXPECT_EQ(events(), (Events{"OnSetMapFinished:-1:2:5"}));
    EXPECT_FALSE(cityRig_->isActive());
    EXPECT_FALSE(manager_->seaCamera->isActive());
    EXPECT_TRUE(manager_->racingCamera->isActive());
}

}  // namespace
}  // namespace city::test

namespace city::test {
namespace {

TEST_F(MapMgrTest, ScriptsDriveTheManagerAndTheCamera) {
    // index and config are globals so that the later chunks can read them, while manager is local
    // to this one. Map id 3 is read back as index 2.
    state().doString(R"(
        local manager = MapMgr.inst
        manager:SetMapToNight(1)
        manager:SetNowMap(3, 39.02, 45.06, 'Maps@Maps/City', 5.5, 15, 5, 16, 10)
        index = manager.nowMapIndex
        config = manager.nowMapConfig
    )");
    EXPECT_EQ(state().doString("return index").at(0).asInteger(), 2);
    EXPECT_EQ(state()
                  .doString("return config.url .. ' ' .. string.format('%g', config.mapWidth)")
                  .at(0)
                  .asString(),
              "Maps@Maps/City 45.06");
    EXPECT_EQ(awaitEvents(), (Events{"OnSetMapFinished:2:0:8"}));
    EXPECT_TRUE(child("City/Night")->isActive());
    // The opening must be over first, since the limits depend on the current size. At the default
    // 10 the x limit is 22.53 - 17.78 = 4.75. Passing 16 to GetSuitablePos uses that size instead:
    // the half width is 28.44, wider than the half map, so x ends at 22.53 - 28.44 = -5.91.
    frames(100);
    EXPECT_EQ(state()
                  .doString(R"(
        local camera = SceneObject.Find('CityCamera'):GetComponent('CameraForMap')
        local limits = camera:GetBoundaryArray()
        local pos = camera:GetSuitablePos({x = -100, y = 0, z = -10})
        local wide = camera:GetSuitablePos({x = -100, y = 0, z = -10}, 16)
        camera:HandleBoundaryAndPos(0, 0, 0.1)
        return string.format('%d %.4f %.4f %.4f %.4f', #limits, limits[1], limits[4], pos.x,
            wide.x))")
                  .at(0)
                  .asString(),
              "4 -4.7522 9.5100 -4.7522 -5.9144");
}

}  // namespace
}  // namespace city::test

namespace city::test {
namespace {

// The opening's boundary routine runs on the manager: a pan does not stop it.
TEST_F(MapMgrTest, ThePanDoesNotStopTheOpeningsBoundaryRoutine) {
    showCity(1, 10.0f);
    EXPECT_EQ(awaitEvents().size(), 1u);
    // The finger moves 60 pixels in two steps and is not lifted until the checks are done, so the
    // pan is still in progress when the opening ends.
    runtime_.input().touchBegan(0, {500, 500});
    frames(1);
    runtime_.input().touchMoved(0, {530, 500});
    frames(1);
    runtime_.input().touchMoved(0, {560, 500});
    frames(1);
    mainCamera().placement().setPosition({-100.0f, -100.0f, -10.0f});
    frames(100);  // past 1.5 s, the finger held still
    // The same lower left corner as without a pan, x -4.75 and y -9.51 at size 10.
    EXPECT_NEAR(cameraPosition().x, -(22.53f - 960.0f * 10.0f / 540.0f), 1e-4);
    EXPECT_NEAR(cameraPosition().y, -(19.51f - 10.0f), 1e-4);
    runtime_.input().touchEnded(0, {560, 500});
    frames(1);
}

}  // namespace
}  // namespace city::test
