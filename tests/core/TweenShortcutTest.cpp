/*
 * Checks the tween shortcuts by starting a tween on a placement or camera and advancing it in
 * fixed frames. The tests compare positions, scales and angles part-way and at the end, and count
 * update callbacks to see which frames or calls trigger them. Runs to the end usually take one
 * frame more than the duration needs, so that rounding in the summed frame times cannot leave a
 * tween just short.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "CoreFixture.h"
#include "core/util/TweenShortcuts.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace city::test {
namespace {

// In seconds, so a tween of 1 s takes ten frames.
constexpr double kFrame = 0.1;

class TweenShortcutTest : public CoreFixture {
protected:
    TweenShortcutTest() : object_(engine::SceneObject::create("mover")) {}
    engine::Placement& placement() { return object_.placement(); }
    void frames(int n) { step(n, kFrame); }

    static void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
        EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-4f)
            << actual.x << "," << actual.y << "," << actual.z;
    }

    engine::SceneObject& object_;
};

TEST_F(TweenShortcutTest, MoveIsLinearAndCallsBackOnEveryUpdate) {
    int updates = 0;
    TweenShortcuts::DOMove(placement(), {10, 0, 0}, 1.0f, [&] { ++updates; });
    frames(5);
    expectNear(placement().position(), {5, 0, 0});
    frames(6);
    expectNear(placement().position(), {10, 0, 0});
    // Eleven frames ran but only ten fell within the tween; a finished tween makes no more calls.
    EXPECT_EQ(updates, 10);
}

TEST_F(TweenShortcutTest, ScaleReachesItsEnd) {
    int updates = 0;
    TweenShortcuts::DOScale(placement(), {2, 3, 4}, 0.5f, [&] { ++updates; });
    frames(2);
    // After 0.2 of 0.5 s the tween is 40% done. From a scale of 1 towards 2, 3 and 4 that gives
    // 1.4, 1.8 and 2.2.
    expectNear(placement().localScale(), {1.4f, 1.8f, 2.2f});
    frames(4);
    expectNear(placement().localScale(), {2, 3, 4});
    EXPECT_EQ(updates, 5);
}

TEST_F(TweenShortcutTest, KillCountsTheTargetsTweensAndMayCompleteThem) {
    TweenShortcuts::DOMove(placement(), {4, 0, 0}, 1.0f);
    TweenShortcuts::DOScale(placement(), {3, 3, 3}, 1.0f);
    engine::SceneObject& other = engine::SceneObject::create("other");
    TweenShortcuts::DOMove(other.placement(), {1, 1, 1}, 1.0f);
    frames(1);
    // Counts the move and the scale of this placement but not the move on the other object.
    // Passing true sends both to their end values.
    EXPECT_EQ(TweenShortcuts::DOKill(placement(), true), 2);
    expectNear(placement().position(), {4, 0, 0});
    expectNear(placement().localScale(), {3, 3, 3});
    EXPECT_EQ(TweenShortcuts::DOKill(placement(), false), 0);

    frames(2);
    EXPECT_EQ(TweenShortcuts::DOKill(other.placement(), false), 1);
    // Three frames in, the other object is at about 0.3 on each axis; killed without completing,
    // it has to stay there.
    const glm::vec3 stopped = other.placement().position();
    frames(10);
    expectNear(other.placement().position(), stopped);
    EXPECT_LT(stopped.x, 1.0f);
}

TEST_F(TweenShortcutTest, CompleteJumpsToTheEndWithoutCallbacks) {
    int updates = 0;
    TweenShortcuts::DOMove(placement(), {0, 8, 0}, 2.0f, [&] { ++updates; });
    frames(1);
    TweenShortcuts::DOComplete(placement());
    expectNear(placement().position(), {0, 8, 0});
    // The single call comes from the one frame before DOComplete(), which adds none.
    EXPECT_EQ(updates, 1);
    frames(3);
    EXPECT_EQ(updates, 1);
}

TEST_F(TweenShortcutTest, ShakeMovesAwayAndReturnsToItsStart) {
    placement().setPosition({3, 4, 5});
    TweenShortcuts::DOShakePosition(placement(), 1.0f, {2, 2, 0}, 10, 90.0f, false, true);
    float farthest = 0.0f;
    for (int i = 0; i < 9; ++i) {
        frames(1);
        // Keeps the largest distance, since a shake may pass close to its start in a given frame.
        // Its strength on z is 0, so z must not move.
        farthest = std::max(farthest, glm::distance(placement().position(), glm::vec3(3, 4, 5)));
        EXPECT_NEAR(placement().position().z, 5.0f, 1e-5f);
    }
    EXPECT_GT(farthest, 0.1f);
    frames(2);
    expectNear(placement().position(), {3, 4, 5});
}

TEST_F(TweenShortcutTest, RotateTakesTheShortWayRound) {
    placement().setAngles({0, 0, 350});
    TweenShortcuts::DORotate(placement(), {0, 0, 10}, 1.0f);
    frames(5);
    // From 350 to 10 degrees the short way is 20 degrees through 0, so halfway is upright; the
    // long way would be at 180. Rotations are compared instead of angles because 0 and 360 are the
    // same pose.
    const glm::quat halfway = placement().rotation();
    const glm::quat upright = engine::quatFromEulerDegrees({0, 0, 0});
    EXPECT_NEAR(glm::degrees(glm::angle(halfway * glm::inverse(upright))), 0.0f, 0.01f);
    frames(6);
    const glm::quat end = engine::quatFromEulerDegrees({0, 0, 10});
    EXPECT_NEAR(glm::degrees(glm::angle(placement().rotation() * glm::inverse(end))), 0.0f, 0.01f);
}

TEST_F(TweenShortcutTest, OrthographicSizeGoesToAWholeSize) {
    auto& camera = object_.addComponent<engine::Camera>();
    camera.setOrthographicSize(5.0f);
    int updates = 0;
    TweenShortcuts::DOOrthoSize(camera, 9, 1.0f, [&] { ++updates; });
    frames(5);
    EXPECT_NEAR(camera.orthographicSize(), 7.0f, 1e-4f);
    EXPECT_EQ(TweenShortcuts::DOKill(camera, true), 1);
    EXPECT_FLOAT_EQ(camera.orthographicSize(), 9.0f);
    // Five calls from the frames and one from the completing kill, unlike DOComplete() on a move,
    // which makes none.
    EXPECT_EQ(updates, 6);
}

TEST_F(TweenShortcutTest, BlendableMovesAddUp) {
    TweenShortcuts::DOBlendableMoveBy(placement(), {2, 0, 0}, 1.0f, false);
    TweenShortcuts::DOBlendableMoveBy(placement(), {0, 3, 0}, 0.5f, false);
    frames(11);
    // Both moves act on the same position and neither overwrites the other, although the second
    // ends halfway through the first.
    expectNear(placement().position(), {2, 3, 0});
    TweenShortcuts::DOBlendableRotateBy(placement(), {0, 0, 30}, 0.5f);
    TweenShortcuts::DOBlendableRotateBy(placement(), {0, 0, 60}, 0.5f);
    frames(6);
    // 30 and 60 degrees run together and sum to 90.
    EXPECT_NEAR(placement().angles().z, 90.0f, 0.01f);
}

}  // namespace
}  // namespace city::test
