// Fireworks go back to idle at the end of their clip; the manager fires its
// groups one per interval, rests, and starts again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assembly/GameApp.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "map/Fireworks.h"
#include "map/FireworksManager.h"

namespace {

using city::Fireworks;
using city::FireworksManager;
using engine::SceneObject;

// Idle for a long time; "Fire" plays one second once "state" is 1 and
// returns to idle when it is 0 again.
constexpr const char* kController = R"({"defaultState": "Idle",
  "parameters": [{"name": "state", "type": "int", "default": 0}],
  "states": [{"name": "Idle", "length": 1000, "loop": true},
             {"name": "Fire", "length": 1, "loop": false}],
  "transitions": [
    {"from": "Idle", "to": "Fire", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 1}]},
    {"from": "Fire", "to": "Idle", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 0}]}]})";

// Twenty frames make one second, the length of the Fire clip, so the frame counts below read as
// twentieths of a second.
constexpr double kFrame = 0.05;

// The members are built before the constructor body runs, so the runtime already exists when the
// app is installed. Tests then fire through the components, step the runtime by hand and read the
// animators' "state" parameter: 1 while a firework plays, 0 when idle.
class FireworksTest : public ::testing::Test {
protected:
    FireworksTest() { city::GameApp::install(); }

    // A firework below `parent`, sharing the one controller.
    Fireworks& addFirework(SceneObject& parent, const std::string& name) {
        auto& object = SceneObject::create(name, &parent.placement());
        object.addComponent<engine::Animator>().setController(controller_);
        return object.addComponent<Fireworks>();
    }
    // The controller is shared but its parameters belong to each animator, which is why one
    // firework can be at 1 while another is at 0.
    static int state(const Fireworks& f) { return f.fireAnimator()->getInteger("state"); }

    engine::Runtime runtime;
    std::shared_ptr<engine::AnimatorController> controller_ =
        engine::AnimatorController::parse(kController);
};

TEST_F(FireworksTest, AFireworkReturnsToIdleAtTheEndOfItsClip) {
    auto& root = SceneObject::create("show");
    Fireworks& a = addFirework(root, "a");
    Fireworks& b = addFirework(root, "b");
    runtime.step(kFrame);
    EXPECT_EQ(state(a), 0);
    a.DoFire();
    runtime.stepFrames(10, kFrame);
    EXPECT_EQ(state(a), 1);
    // b starts half a second after a. The twelve frames that follow bring a to 1.1 s, past its
    // clip, and b only to 0.6 s. Had the second DoFire restarted a, its clip would last until 1.5
    // s and the check for 0 would fail.
    b.DoFire();
    a.DoFire();
    runtime.stepFrames(4, kFrame);
    EXPECT_EQ(state(a), 1) << "still in its clip";
    runtime.stepFrames(8, kFrame);
    EXPECT_EQ(state(a), 0) << "a second DoFire did not restart the clip";
    EXPECT_EQ(state(b), 1) << "the other firework's clip is still playing";
    // The id says whose clip has ended, so b must compare it with its own before going idle.
    b.OnFireOver(a.id());
    EXPECT_EQ(state(b), 1) << "another firework's event is ignored";
    runtime.stepFrames(10, kFrame);
    EXPECT_EQ(state(b), 0);
}

// Groups fire at 0.05, 2.05 and 4.05 s. The tick at 6.05 finds no group left and starts the rest
// of 3 s, which is over by about 9.05; group 0 then fires at 10.05, on the two-second beat.
TEST_F(FireworksTest, GroupsFireInTurnThenRestAndStartAgain) {
    auto& show = SceneObject::create("show");
    std::vector<Fireworks*> rockets;
    auto& manager = show.addComponent<FireworksManager>();
    manager.groupInterval = 2.0f;
    manager.totleInterval = 3.0f;
    for (int g = 0; g < 3; ++g) {
        auto& group = SceneObject::create("group" + std::to_string(g), &show.placement());
        manager.fireworksesGroup.emplace_back(group);
        rockets.push_back(&addFirework(group, "rocket" + std::to_string(g)));
    }
    // A hidden firework of group 1 is not fired.
    Fireworks& hidden = addFirework(*manager.fireworksesGroup[1], "hidden");
    hidden.sceneObject().setActive(false);

    // The frame times at which each rocket's state went up.
    std::vector<std::vector<double>> fired(3);
    std::vector<int> last(3, 0);
    double restStarted = -1.0;
    // 260 frames are 13 s, enough for groups 0 and 1 to fire twice but short of the 14.05 s at
    // which group 2 would repeat.
    for (int frame = 0; frame < 260; ++frame) {
        runtime.step(kFrame);
        const double now = (frame + 1) * kFrame;
        for (int g = 0; g < 3; ++g) {
            const int s = state(*rockets[g]);
            // The state stays at 1 for the whole clip, so only the change from 0 to 1 counts as a
            // firing.
            if (s == 1 && last[g] == 0) fired[g].push_back(now);
            last[g] = s;
        }
        // bRest is false while the manager rests and true while it fires. The first such frame is
        // kept.
        if (!manager.bRest && restStarted < 0.0) restStarted = now;
    }
    auto near = [](const std::vector<double>& times, std::vector<double> expected) {
        // Catches missing or extra firings, and keeps the loop below from reading past the shorter
        // list.
        if (times.size() != expected.size()) return false;
        for (size_t i = 0; i < times.size(); ++i)
            if (std::abs(times[i] - expected[i]) > 0.11) return false;
        return true;
    };
    EXPECT_TRUE(near(fired[0], {0.05, 10.05})) << ::testing::PrintToString(fired[0]);
    EXPECT_TRUE(near(fired[1], {2.05, 12.05})) << ::testing::PrintToString(fired[1]);
    EXPECT_TRUE(near(fired[2], {4.05})) << ::testing::PrintToString(fired[2]);
    EXPECT_NEAR(restStarted, 6.05, 0.11);
    // The index names the group that is due next, as group 1 fired last.
    EXPECT_EQ(manager.currentIndex, 2);
    EXPECT_TRUE(manager.bRest);
    EXPECT_EQ(hidden.fireAnimator()->getInteger("state"), 0);
}

TEST_F(FireworksTest, TheRestEndsOnlyAfterItsLength) {
    auto& manager = SceneObject::create("show").addComponent<FireworksManager>();
    // An interval this long leaves just the first tick within the test, so no later tick can
    // disturb the rest.
    manager.groupInterval = 100.0f;
    manager.totleInterval = 1.0f;
    runtime.stepFrames(2, kFrame);
    EXPECT_FALSE(manager.bRest) << "no groups: the first tick starts the rest";
    EXPECT_EQ(manager.currentIndex, 0);
    runtime.stepFrames(18, kFrame);
    EXPECT_FALSE(manager.bRest);
    // The 20 frames so far make exactly the 1 s of the rest, where rounding could decide either
    // way; at 1.2 s it must be over and its counter back at 0.
    runtime.stepFrames(4, kFrame);
    EXPECT_TRUE(manager.bRest);
    EXPECT_EQ(manager.count, 0.0f);
    // Called directly with no groups, it starts a new rest at once.
    manager.PlayFireworksGroup();
    EXPECT_FALSE(manager.bRest);
}

}  // namespace
