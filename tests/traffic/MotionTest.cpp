/*
 * Drives waypoint walks, sprite cycling and a press-reactive animator through fixed time steps,
 * then checks positions, sprites and animator parameters. The fixture holds the runtime, the tween
 * runner and a running clock; walker() builds a three-point route and runUntil() advances to an
 * absolute time on that clock. The walk tests first take a step of zero seconds, which begins the
 * opening leg without using up time, so the clock and the leg both start at 0. Expected values are
 * hand arithmetic on distances, speeds and frame lengths, so changing a waypoint or a step size
 * means reworking them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/GameApp.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Texture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PointerCamera.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenRunner.h"
#include "traffic/ActionGroup.h"
#include "traffic/Anim.h"
#include "traffic/CommonAnimatorCtrl.h"

namespace city::test {
namespace {

using engine::SceneObject;
using glm::vec3;

// Without transitions the animator stays in Idle whatever actionIndex becomes; the walk tests read
// the parameter back, not the state.
constexpr const char* kWalkController = R"({
  "defaultState": "Idle",
  "parameters": [{"name": "actionIndex", "type": "int", "default": 0}],
  "states": [{"name": "Idle", "length": 1, "loop": true}]
})";

// React can be entered only from Idle, so a figure still in Show has to get back to Idle before a
// press can show its effect.
constexpr const char* kShowController = R"({
  "defaultState": "Idle",
  "parameters": [{"name": "state", "type": "int", "default": 0}],
  "states": [{"name": "Idle", "length": 1, "loop": true},
             {"name": "Show", "length": 1, "loop": false},
             {"name": "React", "length": 1, "loop": true}],
  "transitions": [
    {"from": "Idle", "to": "Show", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 1}]},
    {"from": "Show", "to": "Idle", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 0}]},
    {"from": "Idle", "to": "React", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 12}]}]
})";

// 100 pixels per unit, the screen centre at the world origin.
class FlatCamera : public engine::Component, public engine::PointerCamera {
public:
    vec3 screenToWorld(vec3 s) const override {
        return {(s.x - 960.0f) / 100.0f, (s.y - 540.0f) / 100.0f, -10.0f};
    }
    // The origin lies at z = -10 and the ray runs along +z, so it meets objects standing at z = 0.
    engine::Ray screenPointToRay(glm::vec2 s) const override {
        return engine::Ray(screenToWorld({s, 0.0f}), {0, 0, 1});
    }
};

class MotionTest : public ::testing::Test {
protected:
    MotionTest() {
        engine::log::setConsole(false);
        GameApp::install();
    }
    // The destructor body runs before the members are destroyed, so the scene is emptied while the
    // tween runner and the runtime still exist.
    ~MotionTest() override { runtime.scene().clear(); }

    // The speed and action of an item belong to the leg that ends at it; back is the action for
    // arriving there on the reversed walk.
    ActionItem& waypoint(const std::string& name, vec3 at, float speed, int action, int back,
                         int ease = 1) {
        auto& object = SceneObject::create(name);
        object.placement().setPosition(at);
        auto& item = object.addComponent<ActionItem>();
        item.speed = speed;
        item.actionIndex = action;
        item.reversActionIndex = back;
        item.easeType = ease;
        return item;
    }
    // A walker over A (0,0), B (6,0) and C (6,8): A->B at 2 units/s (3 s),
    // B->C at 4 (2 s), C->B at 2 (4 s), B->A at 3 (2 s).
    ActionGroup& walker(bool reverse) {
        auto& object = SceneObject::create("Walker");
        // Inactive while it is assembled, so the group becomes active only once its flag and its
        // whole route are set.
        object.setActive(false);
        // A tilt that gives the rotation reset at the start of the walk something to clear.
        object.placement().setLocalAngles({0, 0, 45});
        animator = &object.addComponent<engine::Animator>();
        animator->setController(engine::AnimatorController::parse(kWalkController));
        auto& group = object.addComponent<ActionGroup>();
        group._reverse = reverse;
        group._actionGroup = {waypoint("A", {0, 0, 0}, 3, 10, 20),
                              waypoint("B", {6, 0, 0}, 2, 11, 21),
                              waypoint("C", {6, 8, 0}, 4, 12, 22)};
        object.setActive(true);
        return group;
    }
    // Runs until `seconds` of game time have passed since the walk began.
    void runUntil(double seconds) {
        // The target is absolute, so successive calls need ascending times. Steps of 0.25 add up
        // exactly in binary; a target between quarters is overshot to the next one, and the
        // tolerance avoids an extra step for a target a rounding error above a quarter.
        while (clock < seconds - 1e-9) {
            runtime.step(0.25);
            clock += 0.25;
        }
    }

    engine::Runtime runtime;
    // Built on the runtime, so it must be declared after it; members are destroyed in reverse
    // order, which ends the tweens first.
    engine::tween::TweenRunner tweens{runtime};
    // Set by walker() and not owned; it stays null in tests that build their own objects.
    engine::Animator* animator = nullptr;
    double clock = 0.0;
};

struct WalkRow {
    double time;
    vec3 position;
    int action;
};

TEST_F(MotionTest, AWaypointWalkGoesBackAndForthWithEachLegsSpeedAndAction) {
    ActionGroup& group = walker(true);
    runtime.step(0.0);  // start: the first leg begins
    EXPECT_EQ(group.placement().localAngles(), vec3(0.0f)) << "rotation reset";
    const WalkRow rows[] = {
        {1.5, {3, 0, 0}, 11},   // A->B, B's action
        {4.0, {6, 4, 0}, 12},   // B->C, half way after 1 s of 2
        {7.0, {6, 4, 0}, 21},   // C->B backwards, B's reverse action, 2 s of 4
        {10.0, {3, 0, 0}, 20},  // B->A backwards, A's reverse action
        {12.5, {3, 0, 0}, 11},  // turned again: A->B
    };
    // Each row samples its leg at half way. A round trip takes 3 + 2 + 4 + 2 = 11 s, so 12.5 s is
    // 1.5 s into the second A->B.
    for (const WalkRow& row : rows) {
        runUntil(row.time);
        const std::string where = "t = " + std::to_string(row.time);
        const vec3 at = group.placement().position();
        EXPECT_NEAR(at.x, row.position.x, 1e-3f) << where;
        EXPECT_NEAR(at.y, row.position.y, 1e-3f) << where;
        EXPECT_EQ(animator->getInteger("actionIndex"), row.action) << where;
    }
    EXPECT_FALSE(group._isReversing);
    EXPECT_EQ(group.curStep, 1);
}

// The two times straddle the 3 s arrival. At A's speed of 3 the leg would take 2 s, and the index
// would already have moved on by 2.75 s.
TEST_F(MotionTest, ALegLastsItsDistanceOverTheSpeedOfItsEnd) {
    ActionGroup& group = walker(true);
    runtime.step(0.0);
    runUntil(2.75);
    EXPECT_EQ(group._indexItem, 1) << "heading for B";
    EXPECT_LT(group.placement().position().x, 6.0f);
    runUntil(3.25);
    EXPECT_EQ(group._indexItem, 2) << "6 units at 2 units/s took 3 s";
}

TEST_F(MotionTest, WithoutReverseTheWalkEndsAtTheLastWaypoint) {
    ActionGroup& group = walker(false);
    runtime.step(0.0);
    // The two legs end at 3 + 2 = 5 s; the further 3 s show that the walker stays at C and does
    // not turn back.
    runUntil(8.0);
    const vec3 at = group.placement().position();
    EXPECT_NEAR(at.x, 6.0f, 1e-4f);
    EXPECT_NEAR(at.y, 8.0f, 1e-4f);
    EXPECT_EQ(group._indexItem, 2);
    EXPECT_EQ(animator->getInteger("actionIndex"), 0) << "neutral once the last leg ended";
}

// The leg is 4 units at 1 unit/s, so it lasts 4 s. At 2 s the quadratic curve gives 0.5 * 0.5 =
// 0.25 of the way, x = 1, where steady motion would be at x = 2.
TEST_F(MotionTest, EasedLegsFollowTheirCurve) {
    auto& object = SceneObject::create("Walker");
    object.setActive(false);
    auto& group = object.addComponent<ActionGroup>();
    group._actionGroup = {waypoint("A", {0, 0, 0}, 1, 0, 0),
                          waypoint("B", {4, 0, 0}, 1, 0, 0, /*InQuad*/ 5)};
    object.setActive(true);
    runtime.step(0.0);
    runUntil(2.0);
    EXPECT_NEAR(object.placement().position().x, 1.0f, 1e-3f)
        << "a quarter of the way at half time";
}

TEST_F(MotionTest, SpritesCycleAtTheFrameRate) {
    auto& object = SceneObject::create("Flag");
    auto& renderer = object.addComponent<engine::SpriteDrawable>();
    auto& anim = object.addComponent<Anim>();
    auto texture = engine::Texture::create(4, 4);
    for (int i = 0; i < 4; ++i)
        anim.SpriteArray.push_back(engine::Sprite::create(texture, {0, 0, 4, 4}, {0.5f, 0.5f},
                                                          "frame" + std::to_string(i)));
    anim.animRenderer = renderer;
    // 0.035 s frames: the interval of 0.1 s is passed at 0.105, 0.21, 0.315, 0.42.
    const std::pair<int, int> rows[] = {{2, -1}, {3, 1}, {5, 1}, {6, 2}, {9, 3}, {11, 3}, {12, 0}};
    int frame = 0;
    // Rows pair a frame count with the sprite index expected then, -1 meaning none yet. The first
    // sprite shown is index 1, at 0.105 s; index 0 appears only when the cycle wraps at frame 12.
    for (const auto& [until, shown] : rows) {
        while (frame < until) {
            runtime.step(0.035);
            ++frame;
        }
        const std::string name = renderer.sprite ? renderer.sprite->name() : "none";
        EXPECT_EQ(name, shown < 0 ? "none" : "frame" + std::to_string(shown)) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(anim.animTimeInterval, 0.1f);
    EXPECT_EQ(anim.animLength, 4);
    // 0.3 s spans three intervals, yet the index goes from 0 to 1, not to 3.
    runtime.step(0.3);  // one frame never advances more than one sprite
    EXPECT_EQ(anim.frameIndex, 1);
}

TEST_F(MotionTest, TheAnimatorLeavesShowSoonAndReactsToAPress) {
    engine::Physics physics{runtime};
    auto& camera = SceneObject::create("Camera");
    physics.setPointerCamera(engine::Ref<engine::Component>(camera.addComponent<FlatCamera>()));
    auto& figure = SceneObject::create("Figure");
    figure.placement().setPosition({1, 1, 0});
    figure.addComponent<engine::BoxCollider>().setSize({1, 1});
    auto& figureAnimator = figure.addComponent<engine::Animator>();
    figureAnimator.setController(engine::AnimatorController::parse(kShowController));
    figure.addComponent<CommonAnimatorCtrl>();
    // A first step with state at 0, so the figure is up and running in Idle before the parameter
    // changes.
    runtime.step(0.05);

    figureAnimator.setInteger("state", 1);
    runtime.step(0.05);
    ASSERT_TRUE(figureAnimator.currentPlayback().isName("Show"));
    // Show lasts 1 s, so seconds equal the played fraction: this step reaches 0.05 and the next
    // 0.15, past the 0.1 at which state is put back to 0. The animator then needs one more step to
    // return to Idle.
    runtime.step(0.05);
    EXPECT_EQ(figureAnimator.getInteger("state"), 1) << "0.05 of the clip";
    runtime.step(0.1);
    EXPECT_EQ(figureAnimator.getInteger("state"), 0) << "past 0.1 of the clip";
    runtime.step(0.05);
    EXPECT_TRUE(figureAnimator.currentPlayback().isName("Idle"));

    engine::log::ScopedCapture log;
    // (1060 - 960) / 100 = 1 and (640 - 540) / 100 = 1, the centre of the figure's collider.
    runtime.input().mouseMoved({1060, 640});  // world (1, 1)
    runtime.input().mousePressed(0);
    // The step falls between press and release so that the press is seen while the button is down.
    // It sets state to 12; the transition to React shows after the following step.
    runtime.step(0.05);
    runtime.input().mouseReleased(0);
    EXPECT_EQ(figureAnimator.getInteger("state"), 12);
    EXPECT_TRUE(log->contains("CommonAnimatorCtrl pressed: Figure"));
    runtime.step(0.05);
    EXPECT_TRUE(figureAnimator.currentPlayback().isName("React"));
}

}  // namespace
}  // namespace city::test
