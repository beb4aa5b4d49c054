// The map camera driven by scripted touches through the engine's input: the
// clamp, pans and flicks, pinches and the spring back, taps and long
// presses, the disaster sections in view, and pointer picking through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixture.h"
#include "engine/gesture/PanRecogniser.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PressReceiver.h"

namespace city::test {
namespace {

using engine::SceneObject;
using Events = std::vector<std::string>;

// Builds a map config from a size and a normal zoom range, leaving the other MapConfig fields at
// their own defaults. The default range of 5.5 to 15 is the one the pinch tests expect the camera
// to spring back to.
MapConfig mapOf(float width, float height, float minScale = 5.5f, float maxScale = 15.0f) {
    MapConfig config;
    config.mapWidth = width;
    config.mapHeight = height;
    config.minScale = minScale;
    config.maxScale = maxScale;
    return config;
}

// Each test scripts touches into the runtime's input, advances frames, then reads the main camera
// and the events recorded by the script module. The constructor starts the script host first, then
// builds the map root, the city rig and the map config. On the 1920 x 1080 screen an orthographic
// size s gives 1080 / (2 x s) pixels per world unit, so size 5 gives 108 and size 1.8 gives 300.
// Many expected numbers below rest on that.
class CameraForMapTest : public MapFixture {
protected:
    CameraForMapTest() {
        start();
        makeMapRoot();
        camera_ = &makeCityRig();
        camera_->SetNowMapConfig(mapOf(45.06f, 39.02f));
    }

    void setSize(float size) { mainCamera().setOrthographicSize(size); }
    void placeCamera(float x, float y) { mainCamera().placement().setPosition({x, y, -10.0f}); }
    engine::Input& input() { return runtime_.input(); }

    // One finger down at `from`, moved by `step` on each of `moves` frames
    // of `seconds`, then lifted where it stopped on a frame of `seconds`.
    void drag(glm::vec2 from, glm::vec2 step, int moves, double seconds = 0.02) {
        input().touchBegan(0, from);
        frames(1, seconds);
        glm::vec2 at = from;
        for (int i = 0; i < moves; ++i) {
            at += step;
            input().touchMoved(0, at);
            frames(1, seconds);
        }
        input().touchEnded(0, at);
        frames(1, seconds);
    }

    // Borrowed: the scene object inside the city rig owns the component, and the base fixture
    // clears the scene at teardown.
    CameraForMap* camera_ = nullptr;
};

// The defaults are read through the Lua binding, so this also checks the field names scripts use.
// Numbers are formatted with six significant digits because a float such as 45.06 is not exact
// once Lua holds it as a double.
TEST_F(CameraForMapTest, EveryFieldStartsAtItsDefault) {
    const char* fields[][2] = {
        {"mapWidth", "45.06"},   {"mapHeight", "39.02"},     {"minScale", "5.5"},
        {"maxScale", "15"},      {"minScaleExtremity", "5"}, {"maxScaleExtremity", "16"},
        {"rate", "5000"},        {"scrollTime", "0.7"},      {"soundInterval", "30"},
        {"bMapMoving", "false"},
    };
    for (const auto& [name, expected] : fields) {
        SCOPED_TRACE(name);
        EXPECT_EQ(state()
                      .doString(std::string(R"(
            local c = SceneObject('Probe'):AddComponent('CameraForMap')
            local v = c[')") + name +
                                R"(']
            return type(v) == 'number' and string.format('%.6g', v) or tostring(v))")
                      .at(0)
                      .asString(),
                  expected);
    }
    // Before any limits are worked out the boundary array reaches Lua as nil, not as an empty
    // table, and no section in view is the text -1. isMove is read from the class itself because
    // it is static.
    EXPECT_EQ(state()
                  .doString(R"(
            local c = SceneObject('Probe'):AddComponent('CameraForMap')
            return tostring(c:GetBoundaryArray()) .. ' ' .. c:GetTriggerSection() .. ' ' ..
                tostring(CameraForMap.isMove))")
                  .at(0)
                  .asString(),
              "nil -1 true");
}

TEST_F(CameraForMapTest, TheViewIsKeptInsideTheMapForEverySizeAndScreen) {
    struct Case {
        int width, height;
        float size;
        glm::vec2 map;  // 0 x 0: no map configured
        glm::vec2 from, expected;
    };
    // Each limit is half the map minus half the view: 22.53 - 9.7778 = 12.7522 across and 19.51 -
    // 5.5 = 14.01 up. At size 16 the half view is 28.4444, so the right limit becomes 22.53 -
    // 28.4444 = -5.9144 and lies left of the left limit; both starting points must still end on
    // it.
    const Case cases[] = {
        // 960 x 5.5 / 540 = 9.7778 of the 22.53 half width, 5.5 of 19.51.
        {1920, 1080, 5.5f, {45.06f, 39.02f}, {100, 100}, {12.7522f, 14.01f}},
        {1920, 1080, 5.5f, {45.06f, 39.02f}, {-100, -100}, {-12.7522f, -14.01f}},
        {1920, 1080, 5.5f, {45.06f, 39.02f}, {3, -4}, {3, -4}},
        // Wider than the map: the right limit wins, whichever side it came from.
        {1920, 1080, 16.0f, {45.06f, 39.02f}, {-50, 0}, {-5.9144f, 0}},
        {1920, 1080, 16.0f, {45.06f, 39.02f}, {50, 10}, {-5.9144f, 3.51f}},
        // Portrait: 540 x 10 / 960 = 5.625.
        {1080, 1920, 10.0f, {45.06f, 39.02f}, {100, -100}, {16.905f, -9.51f}},
        // Odd pixels halve by whole numbers: 640 x 9 / 360 = 16, not 15.99.
        {1281, 721, 9.0f, {45.06f, 39.02f}, {100, 0}, {6.53f, 0}},
        {1280, 720, 4.0f, {20.0f, 10.0f}, {-30, 30}, {-2.8889f, 1.0f}},
        // No map yet: the limits come from the view alone.
        {1920, 1080, 5.0f, {0, 0}, {4, 4}, {-8.8889f, -5.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                     std::to_string(c.size) + " from " + std::to_string(c.from.x));
        runtime_.display().setSize(c.width, c.height);
        camera_->SetNowMapConfig(mapOf(c.map.x, c.map.y));
        setSize(c.size);
        placeCamera(c.from.x, c.from.y);
        // A size of 0 means the one the camera has now, so the limits follow the setSize call
        // above.
        camera_->HandleBoundaryAndPosImmediately(0.0f);
        EXPECT_NEAR(cameraPosition().x, c.expected.x, 1e-3);
        EXPECT_NEAR(cameraPosition().y, c.expected.y, 1e-3);
        EXPECT_FLOAT_EQ(cameraPosition().z, -10.0f);
        ASSERT_EQ(camera_->GetBoundaryArray().size(), 4u);
        // A size given explicitly leaves the stored limits alone.
        const std::vector<float> stored = camera_->GetBoundaryArray();
        // Half the size shows half as much, which pushes the limits outwards: for the first case
        // the right limit grows from 12.7522 to 22.53 - 4.8889 = 17.6411. The check below is only
        // a lower bound on x; the point of the call is that the stored limits stay as they were.
        const glm::vec3 elsewhere = camera_->GetSuitablePos({100, 100, -10}, c.size * 0.5f);
        EXPECT_EQ(camera_->GetBoundaryArray(), stored);
        EXPECT_GE(elsewhere.x, std::min(stored[1], c.expected.x) - 1e-3f);
    }
}

TEST_F(CameraForMapTest, APerspectiveCameraIsNeverClamped) {
    camera_->OrthographicCameraOptionChanged(false);
    EXPECT_FALSE(mainCamera().orthographic());
    EXPECT_TRUE(camera_->SetBoundaryArray(0.0f).empty());
    // Far outside the 22.53 x 19.51 half map set in the constructor, so an orthographic camera
    // would be pulled back. Both the current size (0) and an explicit one must hand the point back
    // unchanged.
    const glm::vec3 far{500, -500, -10};
    EXPECT_EQ(camera_->GetSuitablePos(far, 0.0f), far);
    EXPECT_EQ(camera_->GetSuitablePos(far, 6.0f), far);
    camera_->HandleBoundaryAndPosImmediately(0.0f);
    EXPECT_TRUE(camera_->GetBoundaryArray().empty());
}

TEST_F(CameraForMapTest, AFlickGlidesOnByItsInertiaAndEndsOnce) {
    // 1/300 world units per pixel: 500 px of pan at 1.2 times move 2 units.
    camera_->SetNowMapConfig(mapOf(400.0f, 400.0f));
    setSize(1.8f);
    placeCamera(0, 0);
    drag({900, 500}, {100, 0}, 6);  // one move begins the pan, five more in 0.1 s
    EXPECT_NEAR(camera_->totalTime, 0.1f, 1e-5);
    EXPECT_NEAR(camera_->endPosition.x, -2.0f, 1e-4) << "where the finger let go";
    // The inertia is k times the distance already panned, so the glide adds another -2 and its
    // target is -4. The sign is negative because the camera moves against the finger.
    EXPECT_NEAR(camera_->inertia.x, -2.0f, 1e-4) << "k = 500 / 0.1 / 5000 = 1";
    EXPECT_TRUE(camera_->bMapMoving);
    // The first OnMove comes before OnMoveBegin, and the lift repeats OnMove at the last position.
    // OnMoveEnd is absent because the glide still runs. Reading the events also empties the list,
    // so the check at the end of the test sees only what came later.
    EXPECT_EQ(events(),
              (Events{"OnMove:(1000,500,0)", "OnMoveBegin:(1000,500,0)", "OnMove:(1100,500,0)",
                      "OnMove:(1200,500,0)", "OnMove:(1300,500,0)", "OnMove:(1400,500,0)",
                      "OnMove:(1500,500,0)", "OnMove:(1500,500,0)"}));
    frames(10);
    EXPECT_LT(cameraPosition().x, -2.01f) << "still gliding";
    EXPECT_GT(cameraPosition().x, -3.99f);
    // A pinch while it glides is ignored.
    input().touchBegan(1, {700, 500});
    input().touchBegan(2, {1100, 500});
    frames(1);
    input().touchMoved(1, {600, 500});
    input().touchMoved(2, {1200, 500});
    frames(1);
    input().touchEnded(1, {600, 500});
    input().touchEnded(2, {1200, 500});
    EXPECT_FLOAT_EQ(mainCamera().orthographicSize(), 1.8f);
    // Together with the ten frames above and the two of the pinch this makes 42 frames of 1/60 s,
    // the 0.7 s of scrollTime, so the glide has reached its target.
    frames(30);
    EXPECT_NEAR(cameraPosition().x, -4.0f, 1e-4);
    EXPECT_NEAR(cameraPosition().y, 0.0f, 1e-4);
    EXPECT_FALSE(camera_->bMapMoving);
    EXPECT_EQ(events(), (Events{"OnMoveEnd:(1500,500,0)"}));
}

// A second pan must not start from the middle of a glide. When it begins, the camera is put at the
// flick's target and the old pan's OnMoveEnd, still carrying the old finger position, is raised
// before the new OnMoveBegin, so scripts see begin and end in pairs.
TEST_F(CameraForMapTest, ANewPanEndsAGlidingFlickAtItsTarget) {
    camera_->SetNowMapConfig(mapOf(400.0f, 400.0f));
    setSize(1.8f);
    placeCamera(0, 0);
    drag({900, 500}, {100, 0}, 6);
    frames(5);
    events();
    input().touchBegan(0, {300, 300});
    frames(1);
    // This single move only begins the new pan and does not shift the camera, so x is exactly the
    // flick's target of -4.
    input().touchMoved(0, {300, 360});
    frames(1);
    EXPECT_NEAR(cameraPosition().x, -4.0f, 1e-4) << "jumped to the flick's end";
    EXPECT_FALSE(camera_->bMapMoving);
    EXPECT_EQ(events(),
              (Events{"OnMove:(300,360,0)", "OnMoveEnd:(1500,500,0)", "OnMoveBegin:(300,360,0)"}));
}

TEST_F(CameraForMapTest, OnlyAPanOfAtMostTheFlickTimeGlides) {
    struct Case {
        double moveSeconds;
        bool flick;
    };
    // The longest pan that still glides lies between 0.22 and 0.23 s. Flicks and slow pans
    // alternate, so a glide state left over from one case would show in the next.
    for (const Case& c :
         {Case{0.22, true}, Case{0.23, false}, Case{0.05, true}, Case{0.3, false}}) {
        SCOPED_TRACE(c.moveSeconds);
        camera_->SetNowMapConfig(mapOf(400.0f, 400.0f));
        setSize(1.8f);
        placeCamera(0, 0);
        events();
        // One move begins the pan, a second one of moveSeconds executes it.
        input().touchBegan(0, {900, 500});
        frames(1);
        input().touchMoved(0, {950, 500});
        frames(1);
        input().touchMoved(0, {1100, 500});
        frames(1, c.moveSeconds);
        input().touchEnded(0, {1100, 500});
        frames(1);
        // Only the second move of 150 px counts, since the first 50 px went into beginning the
        // pan: 150 x 1.2 / 300 = 0.6 units.
        const float released = -150.0f * 1.2f / 300.0f;
        EXPECT_EQ(camera_->bMapMoving, c.flick);
        const Events ended = events();
        // A slow pan ends in the frame of the lift. A flick holds its OnMoveEnd back until the
        // glide is over, which the last check of the loop then finds.
        EXPECT_EQ(ended.back() == "OnMoveEnd:(1100,500,0)", !c.flick);
        frames(45);
        // Faster pans glide further: 0.22 s gives k = 0.136 and a stop at -0.682, while 0.05 s
        // gives k = 0.6 and a stop at -0.96. A slow pan stays at -0.6.
        const float k = 150.0f / static_cast<float>(c.moveSeconds) / 5000.0f;
        EXPECT_NEAR(cameraPosition().x, c.flick ? released * (1.0f + k) : released, 1e-3);
        EXPECT_EQ(events(), c.flick ? Events{"OnMoveEnd:(1100,500,0)"} : Events{});
    }
}

TEST_F(CameraForMapTest, APanStopsAtTheMapsEdge) {
    setSize(5.5f);
    placeCamera(0, 0);
    // Dragging the finger left moves the camera right, to the right limit.
    drag({1800, 500}, {-60, 0}, 30, 1.0 / 60.0);
    frames(60);
    EXPECT_NEAR(cameraPosition().x, 12.7522f, 1e-3);
    EXPECT_NEAR(cameraPosition().y, 0.0f, 1e-4);
    // Several steps in a row ended on the limit, so the previous position equals the current one.
    EXPECT_NEAR(camera_->oldx, 12.7522f, 1e-3) << "the position before the last step";
}

TEST_F(CameraForMapTest, WithoutMovingPansDoNothingWhileTapsStillReport) {
    // A static switch shared by all map cameras. The base fixture sets it to true when it is built
    // and again when it is torn down, so turning it off here does not leak into other tests.
    CameraForMap::isMove = false;
    placeCamera(0, 0);
    drag({900, 500}, {50, 20}, 5);
    frames(40);
    EXPECT_EQ(cameraPosition(), glm::vec3(0, 0, -10));
    // The pan is silent as well as still: not even OnMove reaches the script.
    EXPECT_TRUE(events().empty());
    input().touchBegan(0, {300, 200});
    frames(1);
    input().touchEnded(0, {300, 200});
    frames(1);
    EXPECT_EQ(events(), (Events{"OnTouch:(300,200,0)"}));
}

TEST_F(CameraForMapTest, TapsAndLongPressesAreReportedAtTheirFocus) {
    input().touchBegan(0, {300, 200});
    frames(1);
    input().touchEnded(0, {300, 200});
    frames(1);
    EXPECT_EQ(events(), (Events{"OnTouch:(300,200,0)"}));
    input().touchBegan(0, {400, 300});
    frames(10);  // 0.17 s
    EXPECT_TRUE(events().empty());
    // Fifteen frames are 0.25 s, so the long press begins somewhere between 0.17 and 0.25 s, while
    // the finger is still down. A tap, in contrast, is reported only at the lift.
    frames(5);
    EXPECT_EQ(events(), (Events{"OnTouchBegin:(400,300,0)"}));
    input().touchEnded(0, {400, 300});
    frames(1);
    EXPECT_EQ(events(), (Events{"OnTouchEnd:(400,300,0)"})) << "no tap after a long press";
}

TEST_F(CameraForMapTest, APinchZoomsWithinTheElasticRangeAndSpringsBackToTheNormalOne) {
    struct Case {
        float startSize;
        float endSpread;  // from 400 px
        float pinched, rest;
    };
    // With m as the final spread divided by the starting 400 px, the new size is start x (2 - m).
    // For the last case m = 1.1 and 10 x 0.9 = 9. The result is held to the elastic range of 5 to
    // 16 during the pinch and springs into 5.5 to 15 after it.
    const Case cases[] = {
        {14.0f, 400.0f * (2.0f - 15.8f / 14.0f), 15.8f, 15.0f},  // m = 0.8714
        {14.0f, 200.0f, 16.0f, 15.0f},                           // 21 is beyond the elastic limit
        {6.0f, 800.0f, 5.0f, 5.5f},                              // m = 2 would give 0
        {10.0f, 440.0f, 9.0f, 9.0f},                             // within the normal range: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startSize);
        setSize(c.startSize);
        placeCamera(0, 0);
        events();
        // The fingers stay mirrored about the screen centre at x = 960, so only the spread
        // changes.
        const float half = c.endSpread / 2.0f;
        input().touchBegan(0, {760, 540});
        input().touchBegan(1, {1160, 540});
        frames(1);
        input().touchMoved(0, {960 - half, 540});
        input().touchMoved(1, {960 + half, 540});
        frames(1);
        EXPECT_NEAR(mainCamera().orthographicSize(), c.pinched, 1e-3);
        input().touchEnded(0, {960 - half, 540});
        input().touchEnded(1, {960 + half, 540});
        frames(1);
        frames(9);  // 0.15 s into the spring
        // Halfway through, the size must have left the pinched value without having arrived. The
        // last case has nothing to spring back and is skipped.
        if (c.pinched != c.rest) {
            EXPECT_GT(std::abs(mainCamera().orthographicSize() - c.rest), 1e-3);
            EXPECT_LT(std::abs(mainCamera().orthographicSize() - c.rest),
                      std::abs(c.pinched - c.rest));
        }
        frames(10);
        EXPECT_NEAR(mainCamera().orthographicSize(), c.rest, 1e-4);
        // The spring changes the size over many frames, yet the pinch and its spring together
        // raise a single event.
        EXPECT_EQ(events(), Events{"OnScaleChanged"});
        // The camera is inside the limits of its resting size.
        const float right = 22.53f - 960.0f * c.rest / 540.0f;
        EXPECT_LE(cameraPosition().x, std::max(right, -right) + 1e-3f);
    }
}

TEST_F(CameraForMapTest, AnUpdateThatLeavesTheScaleAtOneRaisesNothing) {
    setSize(10.0f);
    input().touchBegan(0, {760, 540});
    input().touchBegan(1, {1160, 540});
    frames(1);
    // Both fingers rise by 20 px, so the spread stays 400 px and m = 1. Other gesture events may
    // appear; only OnScaleChanged is ruled out.
    input().touchMoved(0, {760, 560});
    input().touchMoved(1, {1160, 560});
    frames(1);
    EXPECT_FLOAT_EQ(mainCamera().orthographicSize(), 10.0f);
    for (const std::string& e : events())
        EXPECT_NE(e, "OnScaleChanged");
}

TEST_F(CameraForMapTest, APerspectivePinchMovesTheCameraAlongItsViewWithinOneToAHundred) {
    camera_->OrthographicCameraOptionChanged(false);
    struct Case {
        float endSpread;
        float depth;
    };
    // Without an orthographic size the distance of 10 takes its place: m = 0.5 gives 10 x 1.5 =
    // 15, and m = 2 would give 0, which is held at 1. placeCamera puts z back to -10 for each
    // case.
    for (const Case& c : {Case{200.0f, -15.0f}, Case{800.0f, -1.0f}}) {
        SCOPED_TRACE(c.endSpread);
        placeCamera(2, 3);
        input().touchBegan(0, {760, 540});
        input().touchBegan(1, {1160, 540});
        frames(1);
        input().touchMoved(0, {960 - c.endSpread / 2, 540});
        input().touchMoved(1, {960 + c.endSpread / 2, 540});
        frames(1);
        EXPECT_NEAR(cameraPosition().z, c.depth, 1e-4);
        EXPECT_NEAR(cameraPosition().x, 2.0f, 1e-4);
        input().touchEnded(0, {960 - c.endSpread / 2, 540});
        input().touchEnded(1, {960 + c.endSpread / 2, 540});
        frames(30);
    }
}

TEST_F(CameraForMapTest, TheSectionsInViewComeNearestFirst) {
    placeCamera(0, 0);  // size 5: a view of 17.8 x 10 units
    EXPECT_NEAR(camera_->triggerBox()->size().x, 2.0f * 5.0f * 1920.0f / 1080.0f, 1e-4);
    EXPECT_FLOAT_EQ(camera_->triggerBox()->size().y, 10.0f);
    // Sections sit at the camera's own depth of z = -10, so they can overlap its trigger box and
    // differ in distance only by x and y.
    auto section = [](const std::string& name, glm::vec2 at, const char* tag) {
        SceneObject& object = SceneObject::create(name);
        object.setTag(tag);
        object.placement().setPosition({at, -10.0f});
        object.addComponent<engine::BoxCollider>();
    };
    // They are created out of order of distance, so the expected list proves a sort. Plain is the
    // nearest but lacks the tag, and Away at x = 30 lies beyond the half view of 8.89.
    section("Seven", {7, 0}, CameraForMap::kSectionTag);
    section("Three", {0, 3}, CameraForMap::kSectionTag);
    section("Five", {-5, 0}, CameraForMap::kSectionTag);
    section("Plain", {1, 1}, "Untagged");
    section("Away", {30, 0}, CameraForMap::kSectionTag);
    // The overlaps are not known until frames have run, so objects that are already in place do
    // not count yet.
    EXPECT_EQ(camera_->GetTriggerSection(), "-1");
    frames(3);
    EXPECT_EQ(camera_->stayingSection().size(), 3u);
    EXPECT_EQ(camera_->GetTriggerSection(), "Three,Five,Seven");
    // The view now spans x from 19.1 to 36.9, which takes in Away and drops the other three.
    placeCamera(28, 0);
    frames(3);
    EXPECT_EQ(camera_->GetTriggerSection(), "Away");
    placeCamera(100, 100);
    frames(3);
    EXPECT_EQ(camera_->GetTriggerSection(), "-1");
}

// Counts the presses the physics layer hands to its object.
class PressCounter : public engine::SwitchableComponent, public engine::PressReceiver {
public:
    void onPointerPress() override { ++presses; }
    // No frame hooks are needed, since the count changes only when a press is delivered.
    unsigned frameHooks() const override { return 0; }
    int presses = 0;
};

TEST_F(CameraForMapTest, PointerPressesPickThroughTheMapCameraWhileItsRigIsOn) {
    // The map camera has registered itself as the one pointer presses are cast through; further
    // down, switching its rig off must clear that.
    EXPECT_EQ(physics_.pointerCamera(), static_cast<engine::Component*>(camera_));
    placeCamera(1, 0);  // size 5: 108 px per unit, the screen centre over (1, 0)
    auto building = [](const std::string& name, glm::vec3 at) -> PressCounter& {
        SceneObject& object = SceneObject::create(name);
        object.placement().setPosition(at);
        object.addComponent<engine::BoxCollider>();
        return object.addComponent<PressCounter>();
    };
    PressCounter& bank = building("Bank", {3, 1, 0});
    PressCounter& shop = building("Shop", {4.2f, 1, 0});
    SceneObject& tower = SceneObject::create("Tower");
    tower.placement().setPosition({-2, -1, 0});
    tower.addComponent<engine::PickBox>();
    PressCounter& towerPresses = tower.addComponent<PressCounter>();
    frames(1);
    // The counts are running totals over the cases, so a press that wrongly hits a second object
    // also shows up in every later case.
    struct Case {
        glm::vec2 screen;
        int bank, shop, tower;
    };
    const Case cases[] = {
        {{960 + 2 * 108, 540 + 108}, 1, 0, 0},     // the bank's centre
        {{960 + 3.2f * 108, 540 + 108}, 1, 1, 0},  // the shop beside it
        {{960 - 3 * 108, 540 - 108}, 1, 1, 1},     // the tower's picking box
        {{960 + 2.5f * 108 + 30, 540}, 1, 1, 1},   // between them: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.x);
        input().touchBegan(0, c.screen);
        frames(1);
        input().touchEnded(0, c.screen);
        frames(1);
        EXPECT_EQ(bank.presses, c.bank);
        EXPECT_EQ(shop.presses, c.shop);
        EXPECT_EQ(towerPresses.presses, c.tower);
    }
    // Without a pointer camera the same tap on the bank must leave its count at 1.
    cityRig_->setActive(false);
    EXPECT_FALSE(physics_.pointerCamera());
    input().touchBegan(0, cases[0].screen);
    frames(1);
    input().touchEnded(0, cases[0].screen);
    frames(1);
    EXPECT_EQ(bank.presses, 1) << "the rig is off";
    cityRig_->setActive(true);
    // The camera is still over (1, 0), so one unit right and two down of the screen centre is (2,
    // -2).
    const glm::vec3 world = camera_->screenToWorld({960 + 108, 540 - 2 * 108, 0});
    EXPECT_NEAR(world.x, 2.0f, 1e-4);
    EXPECT_NEAR(world.y, -2.0f, 1e-4);
}

}  // namespace
}  // namespace city::test

namespace city::test {
namespace {

// The controller's own boundary routine (after a pinch) is stopped by the
// next pan step: a camera moved off the map afterwards stays there.
TEST_F(CameraForMapTest, APanStepStopsTheBoundaryRoutineOfThePinchBeforeIt) {
    struct Case {
        bool pan;
        float x;
    };
    // Without a pan the routine runs and pulls x from 1000 to 12.7522, the right limit at size
    // 5.5. With one, x stays at 1000.
    for (const Case& c : {Case{true, 1000.0f}, Case{false, 12.7522f}}) {
        SCOPED_TRACE(c.pan);
        camera_->SetNowMapConfig(mapOf(45.06f, 39.02f, 5.5f, 15.0f));
        setSize(6.0f);
        placeCamera(0, 0);
        input().touchBegan(0, {760, 540});
        input().touchBegan(1, {1160, 540});
        frames(1);
        input().touchMoved(0, {560, 540});  // m = 2: size 0, held at 5
        input().touchMoved(1, {1360, 540});
        frames(1);
        input().touchEnded(0, {560, 540});
        input().touchEnded(1, {1360, 540});
        frames(1);  // springs to 5.5; the routine waits 0.31 s
        if (c.pan) {
            input().touchBegan(2, {500, 500});
            frames(1);
            // Two moves are needed: the first begins the pan and the second is the step that stops
            // the routine. They take only a few frames, well inside its wait of 0.31 s.
            input().touchMoved(2, {530, 500});
            frames(1);
            input().touchMoved(2, {560, 500});
            frames(1);
        }
        placeCamera(1000, 0);
        // Longer than the wait, so a routine still alive would have acted. The finger stays down
        // and still because a further step or a lift could move the camera itself.
        frames(30);  // 0.5 s, the finger held still
        EXPECT_NEAR(cameraPosition().x, c.x, 1e-3);
        if (c.pan) {
            // Lifts the finger and lets everything settle, so the next case starts without a
            // touch.
            input().touchEnded(2, {560, 500});
            frames(60);
        }
    }
}

}  // namespace
}  // namespace city::test
