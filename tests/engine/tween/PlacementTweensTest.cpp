/*
 * Runs tweens of position, rotation, scale and view size against real scene objects, stepping a
 * runtime by hand so that time is under the test's control. The fixture's runner is attached to
 * that runtime, so each step advances the tweens, and the tween functions need no runner argument
 * because they use the current one. Tests start a tween, step some frames and compare the scene
 * with values worked out from the elapsed time. Others cover ending tweens by target, destroyed
 * targets and which runner is current.
 */
#include "engine/tween/PlacementTweens.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/CameraTweens.h"
#include "engine/tween/TweenRunner.h"

namespace engine::tween {
namespace {

// Compares by distance, so the tolerance bounds the error of the whole vector and not of each
// component.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_LT(glm::length(actual - expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// Stands in for the camera component until there is one.
class SizedView : public Component {
public:
    float orthographicSize() const { return size_; }
    void setOrthographicSize(float size) { size_ = size; }

private:
    // The view size test starts its tween from this value.
    float size_ = 10.0f;
};

// A runtime whose player loop ticks the runner, stepped at 60 frames a second.
class PlacementTweensTest : public ::testing::Test {
protected:
    void frames(int count) { runtime.stepFrames(count, 1.0 / 60.0); }

    Runtime runtime;
    // Declared after the runtime it attaches to, so it is destroyed first and its runtime outlives
    // it.
    TweenRunner runner{runtime};
    SceneObject& box = SceneObject::create("box");
    Placement& placement = box.placement();
};

TEST_F(PlacementTweensTest, MoveToReachesTheWorldPositionUnderAMovedParent) {
    SceneObject& parent = SceneObject::create("parent");
    parent.placement().setPosition({10.0f, 0.0f, 0.0f});
    SceneObject& child = SceneObject::create("child", &parent.placement());
    // The goal is in world space. The child starts at its parent's position (10, 0, 0), so halfway
    // is (11, 1, 0), and at the end its local position is the goal minus the parent's, (2, 2, 0).
    auto tween = moveTo(child.placement(), {12.0f, 2.0f, 0.0f}, 1.0f);
    EXPECT_EQ(tween->target(), Ref<Object>(child.placement()));
    frames(30);
    expectNear(child.placement().position(), {11.0f, 1.0f, 0.0f});
    // With the 30 frames before, this makes 61, one more than a second needs, so rounding in the
    // summed frame times cannot leave the tween just short of its end.
    frames(31);
    expectNear(child.placement().position(), {12.0f, 2.0f, 0.0f});
    expectNear(child.placement().localPosition(), {2.0f, 2.0f, 0.0f});
    EXPECT_TRUE(tween->isComplete());
}

TEST_F(PlacementTweensTest, FrameTimeIsScaled) {
    runtime.frameTime().setScale(0.5);
    auto tween = moveTo(placement, {4.0f, 0.0f, 0.0f}, 1.0f);
    // Sixty frames are one real second but only half a second at scale 0.5, so the tween is
    // halfway.
    frames(60);
    expectNear(placement.position(), {2.0f, 0.0f, 0.0f});
    frames(61);
    EXPECT_TRUE(tween->isComplete());
}

TEST_F(PlacementTweensTest, BlendableMovesAddUp) {
    placement.setPosition({1.0f, 1.0f, 1.0f});
    // Each blendable move adds its own share of travel instead of writing an absolute position, so
    // both offsets apply: x is 1 + 2 = 3 and y is 1 - 3 = -2.
    blendMoveBy(placement, {2.0f, 0.0f, 0.0f}, 0.5f);
    blendMoveBy(placement, {0.0f, -3.0f, 0.0f}, 1.0f);
    moveTo(placement, {1.0f, 1.0f, 1.0f}, 0.0f)->kill();  // killed before it runs: no effect
    frames(61);
    expectNear(placement.position(), {3.0f, -2.0f, 1.0f});
}

TEST_F(PlacementTweensTest, RotateToTurnsTheShortWayRound) {
    placement.setAngles({0.0f, 0.0f, 350.0f});
    std::vector<float> angles;
    // From 350 to 10 the short way is 20 degrees forward, so the tweened value climbs to 370
    // instead of falling through 340 degrees.
    auto tween = rotateTo(placement, {0.0f, 0.0f, 10.0f}, 1.0f);
    // The callback refers to the local tween by reference, so that variable must stay in scope
    // while the frames run.
    tween->onUpdate([&] { angles.push_back(tween->value().z); });
    frames(61);
    ASSERT_FALSE(angles.empty());
    for (float z : angles) {
        EXPECT_GE(z, 350.0f - 1e-3f);
        EXPECT_LE(z, 370.0f + 1e-3f);
    }
    glm::vec3 end = placement.angles();
    // The end angle may be read back as 10 or as 370, so the check measures the turn left between
    // it and 10.
    EXPECT_NEAR(EulerTween::shortestTurn(end.z, 10.0f), 0.0f, 1e-3f) << end.z;
}

TEST_F(PlacementTweensTest, BlendableRotationsAddUp) {
    blendRotateBy(placement, {0.0f, 0.0f, 30.0f}, 0.5f);
    blendRotateBy(placement, {0.0f, 0.0f, 60.0f}, 1.0f);
    frames(61);
    // The turns of 30 and 60 degrees about z add up to 90, which carries the local x axis onto
    // world y.
    glm::vec3 expected = placement.directionToWorld({1.0f, 0.0f, 0.0f});
    expectNear(expected, {0.0f, 1.0f, 0.0f});
}

TEST_F(PlacementTweensTest, ScaleToChangesTheLocalScale) {
    placement.setLocalScale({2.0f, 2.0f, 2.0f});
    scaleTo(placement, glm::vec3{1.6f}, 0.05f);
    // 0.05 s is three frames at 60 a second; the fourth is a spare against rounding.
    frames(4);
    expectNear(placement.localScale(), glm::vec3{1.6f});
}

TEST_F(PlacementTweensTest, PressThenReleaseChainedOnCompletionBesideAnEmptyTimer) {
    // Frames of 1/32 s add up exactly, so each frame's outcome is certain.
    const double frame = 1.0 / 32.0;
    placement.setLocalScale(glm::vec3{1.0f});
    auto press = scaleTo(placement, glm::vec3{0.8f}, 0.05f);
    press->onComplete([&] { scaleTo(placement, glm::vec3{1.0f}, 0.05f); });
    // A bare tween with no target, used as a timer over the whole sequence. It runs out during the
    // fourth frame, since three frames are 0.09375 s and four are 0.125 s.
    auto whole = TweenRunner::current().play(std::make_shared<Tween>(0.1f));
    runtime.step(frame);
    // Two frames are 0.0625 s, past the press's 0.05 s, so the press ends here and its callback
    // starts the release.
    runtime.step(frame);
    expectNear(placement.localScale(), glm::vec3{0.8f});
    runtime.step(frame);  // the release began on the frame after the press ended
    // The release has run for one frame of 0.03125 s out of 0.05 s, which is 0.625 of the way from
    // 0.8 to 1, or 0.925.
    expectNear(placement.localScale(), glm::vec3{0.8f + 0.2f * 0.625f});
    EXPECT_TRUE(whole->isActive());
    runtime.step(frame);
    expectNear(placement.localScale(), glm::vec3{1.0f});
    EXPECT_TRUE(whole->isComplete());
    EXPECT_EQ(runner.playingCount(), 0);
}

TEST_F(PlacementTweensTest, ShakeReturnsToItsStart) {
    placement.setPosition({3.0f, 4.0f, 0.0f});
    ShakeOptions options;
    options.strength = {0.5f, 0.5f, 0.0f};
    options.vibrato = 10;
    options.randomness = 90.0f;
    auto shake = shakePosition(placement, 0.5f, options);
    float widest = 0.0f;
    // Stepping one frame at a time lets the widest offset be sampled along the way; 31 frames are
    // one more than the 0.5 s shake needs.
    for (int i = 0; i < 31; ++i) {
        frames(1);
        widest = std::max(widest, glm::length(placement.position() - glm::vec3{3, 4, 0}));
    }
    EXPECT_TRUE(shake->isComplete());
    // Compared exactly: the shake must end on the saved start and not on a sum of offsets with
    // rounding left in it.
    EXPECT_EQ(placement.position(), glm::vec3(3.0f, 4.0f, 0.0f));
    EXPECT_GT(widest, 0.1f);
    EXPECT_LE(widest, glm::length(options.strength) + 1e-4f);
}

struct TargetCase {
    const char* name;
    bool kill;
    bool flag;  // complete first (kill) or run callbacks (complete)
    bool atEnd;
    int completions;
};

// Three kinds of tween share one target while a fourth runs on another object, so each case shows
// that ending by target reaches all of the first group and leaves the other alone.
TEST_F(PlacementTweensTest, CompleteAndKillByTargetCountTheTargetsTweens) {
    const TargetCase cases[] = {
        {"complete quietly", false, false, true, 0},
        {"complete with callbacks", false, true, true, 3},
        {"kill", true, false, false, 0},
        {"kill completing first", true, true, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& other = SceneObject::create("other");
        placement.setPosition({});
        placement.setLocalScale(glm::vec3{1.0f});
        placement.setAngles({});
        int completions = 0;
        auto count = [&] { ++completions; };
        moveTo(placement, {5.0f, 0.0f, 0.0f}, 1.0f)->onComplete(count);
        scaleTo(placement, glm::vec3{3.0f}, 1.0f)->onComplete(count);
        blendRotateBy(placement, {0.0f, 0.0f, 90.0f}, 1.0f)->onComplete(count);
        auto untouched = moveTo(other.placement(), {1.0f, 1.0f, 1.0f}, 1.0f);
        // Six frames are 0.1 s, so the move stands near x = 0.5; a kill without completion must
        // leave it there, below the 1.0 checked further down.
        frames(6);

        int counted = c.kill ? killTweens(placement, c.flag) : completeTweens(placement, c.flag);
        EXPECT_EQ(counted, 3);
        // The first call ended them all, so asking again must count nothing.
        EXPECT_EQ(c.kill ? killTweens(placement) : completeTweens(placement), 0);
        EXPECT_EQ(completions, c.completions);
        if (c.atEnd) {
            expectNear(placement.position(), {5.0f, 0.0f, 0.0f});
            expectNear(placement.localScale(), glm::vec3{3.0f});
            expectNear(placement.directionToWorld({1.0f, 0.0f, 0.0f}), {0.0f, 1.0f, 0.0f});
        } else {
            EXPECT_LT(placement.position().x, 1.0f);
        }
        EXPECT_TRUE(untouched->isActive());
        EXPECT_EQ(runner.playingCount(Ref<Object>(other.placement())), 1);
        EXPECT_EQ(runner.playingCount(), 1);
        frames(6);
        EXPECT_EQ(completions, c.completions) << "ended tweens stay ended";
        // Removing the other object ends its tween, and the frame after lets the runner drop it.
        // Otherwise the next case would count it too.
        destroyNow(other);
        frames(1);
    }
}

TEST_F(PlacementTweensTest, ADestroyedTargetEndsItsTweensQuietly) {
    // An immediate destroy allows no further callbacks. A deferred one leaves the object alive for
    // one more frame, in which the update callback runs once more.
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate);
        SceneObject& doomed = SceneObject::create("doomed");
        int calls = 0;
        auto move = moveTo(doomed.placement(), {1.0f, 0.0f, 0.0f}, 1.0f);
        move->onUpdate([&] { ++calls; }).onComplete([&] { ++calls; });
        frames(1);
        // The first frame has already called the update callback, so the count restarts before the
        // object is destroyed.
        calls = 0;
        if (immediate) {
            destroyNow(doomed);
        } else {
            destroy(doomed);  // takes effect at the end of this frame
            frames(1);
            EXPECT_EQ(calls, 1) << "still animated in its last frame";
            calls = 0;
        }
        frames(2);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(move->isKilled());
        EXPECT_EQ(runner.playingCount(), 0);
    }
}

TEST_F(PlacementTweensTest, OrthographicSizeTweensThroughTheViewsAccessors) {
    auto& view = box.addComponent<SizedView>();
    int updates = 0;
    // 0.29 s is 17.4 frames, so the 18th frame finishes the tween. Nineteen frames are stepped,
    // yet only 18 updates are counted because an ended tween no longer updates.
    auto tween = orthoSizeTo(view, 15.0f, 0.29f);
    tween->onUpdate([&] { ++updates; });
    frames(9);
    EXPECT_NEAR(view.orthographicSize(), 10.0f + 5.0f * (9.0f / 60.0f) / 0.29f, 1e-3f);
    frames(10);
    EXPECT_EQ(view.orthographicSize(), 15.0f);
    EXPECT_EQ(updates, 18);
    EXPECT_EQ(tween->target(), Ref<Object>(view));
}

TEST(TweenRunnerCurrentTest, TheLatestAttachedRunnerIsCurrentUntilItEnds) {
    // Holds only if no other attached runner is alive, which is why this test does not use the
    // fixture.
    EXPECT_EQ(TweenRunner::currentOrNull(), nullptr);
    EXPECT_THROW(TweenRunner::current(), std::logic_error);
    Runtime runtime;
    TweenRunner byHand;
    EXPECT_EQ(TweenRunner::currentOrNull(), nullptr) << "a hand-ticked runner is never current";
    {
        TweenRunner outer(runtime);
        {
            TweenRunner inner(runtime);
            EXPECT_EQ(&TweenRunner::current(), &inner);
        }
        // Ending the inner runner makes the outer one current again instead of leaving none.
        EXPECT_EQ(&TweenRunner::current(), &outer);
    }
    EXPECT_EQ(TweenRunner::currentOrNull(), nullptr);
}

}  // namespace
}  // namespace engine::tween
