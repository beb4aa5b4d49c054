/*
 * Checks that LegWalk moves a walker in world units towards a world-space target while its parents
 * are turned, scaled, moved or swapped between steps. The fixture builds a chain of World, Map and
 * Walker, and the tests alternate changes to that chain with calls to step(), then compare the
 * walker's world position with one worked out by hand. One LegWalk serves all of the walker's
 * steps in a test, so whatever it carries from step to step is tested too.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "traffic/LegWalk.h"

namespace city::test {
namespace {

using engine::SceneObject;
using glm::vec3;

// The tolerance absorbs float rounding from the parents' transforms; `where` tells which case or
// step failed.
void expectNear(const vec3& got, const vec3& want, const std::string& where) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << where;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << where;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << where;
}

// A walker under a map under a world root; every step moves it one world
// unit towards (10, 0, 0) in world space whatever its parents do.
class LegWalkTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the runtime exists before World
    // is created, and each parent before its child. The three objects are held by reference only;
    // the destructor clears the scene.
    LegWalkTest()
        : world(SceneObject::create("World")),
          map(SceneObject::create("Map", &world.placement())),
          walker(SceneObject::create("Walker", &map.placement())) {}
    ~LegWalkTest() override { runtime.scene().clear(); }

    bool step() { return walk.step(walker.placement(), target, 1.0f); }

    engine::Runtime runtime;
    SceneObject& world;
    SceneObject& map;
    SceneObject& walker;
    LegWalk walk;
    vec3 target{10, 0, 0};
};

TEST_F(LegWalkTest, StepsAreWorldUnitsUnderATurnedAndScaledParent) {
    map.placement().setPosition({0, 5, 0});
    map.placement().setLocalAngles({0, 0, 90});
    // One world unit is now half a local unit, and the map's x axis no longer lies along the
    // world's. A step taken in local space would get both length and direction wrong.
    map.placement().setLocalScale(vec3(2.0f));
    walker.placement().setPosition({0, 0, 0});
    ASSERT_TRUE(step());
    expectNear(walker.placement().position(), {1, 0, 0}, "first step");
    ASSERT_TRUE(step());
    expectNear(walker.placement().position(), {2, 0, 0}, "second step");
}

// Each case walks from the origin to (2, 0, 0), makes one change, and expects the next step to go
// one unit from the changed position towards (10, 0, 0). With the map raised by 3 the walker is at
// (2, 3, 0), and the way left is (8, -3, 0).
TEST_F(LegWalkTest, AParentMovedOnTheWayIsFollowedFromTheNewWorldPosition) {
    struct Move {
        const char* what;
        void (*apply)(SceneObject& world, SceneObject& map, SceneObject& walker);
        vec3 after;  // world position after the next step
    };
    const Move moves[] = {
        {"map moved",
         [](SceneObject&, SceneObject& m, SceneObject&) {
             m.placement().setLocalPosition({0, 3, 0});
         },
         vec3(2, 3, 0) + glm::normalize(vec3(8, -3, 0))},
        {"root moved",
         [](SceneObject& w, SceneObject&, SceneObject&) {
             w.placement().setLocalPosition({0, -4, 0});
         },
         vec3(2, -4, 0) + glm::normalize(vec3(8, 4, 0))},
        {"map turned",
         [](SceneObject&, SceneObject& m, SceneObject&) {
             // The walker is 2 along the map's x axis, so the quarter turn carries it to (0, 2, 0)
             // before it steps.
             m.placement().setLocalAngles({0, 0, 90});
         },
         vec3(0, 2, 0) + glm::normalize(vec3(10, -2, 0))},
        {"walker set",
         [](SceneObject&, SceneObject&, SceneObject& k) {
             k.placement().setPosition({2, 2, 0});
         },
         vec3(2, 2, 0) + glm::normalize(vec3(8, -2, 0))},
        {"walker under another parent",
         [](SceneObject& w, SceneObject&, SceneObject& k) {
             auto& other = SceneObject::create("Other", &w.placement());
             other.placement().setLocalPosition({0, 6, 0});
             // With false the expected result has the walker keep its local (2, 0, 0), which under
             // Other is (2, 6, 0) in the world.
             k.setParent(&other, false);
         },
         vec3(2, 6, 0) + glm::normalize(vec3(8, -6, 0))},
    };
    for (const Move& move : moves) {
        // Undoes the previous case. The parents are reset before the walker, whose position is set
        // in world space and would otherwise shift with them.
        walker.setParent(&map, true);
        world.placement().setLocalPosition({0, 0, 0});
        map.placement().setLocalPosition({0, 0, 0});
        map.placement().setLocalAngles({0, 0, 0});
        walker.placement().setPosition({0, 0, 0});
        step();
        step();
        expectNear(walker.placement().position(), {2, 0, 0}, move.what);
        move.apply(world, map, walker);
        step();
        expectNear(walker.placement().position(), move.after, move.what);
    }
}

TEST_F(LegWalkTest, ANewTargetOrAnArrivalStartsFromWhereTheWalkerIs) {
    walker.placement().setPosition({0, 0, 0});
    step();
    // From (1, 0, 0) the new target lies straight up, so the next step ends at (1, 1, 0).
    target = {1, 5, 0};
    step();
    expectNear(walker.placement().position(), vec3(1, 0, 0) + vec3(0, 1, 0),
               "turned to the new target");
    target = {1, 2.5f, 0};
    EXPECT_TRUE(step());
    expectNear(walker.placement().position(), {1, 2, 0}, "");
    // Only half a unit is left from (1, 2, 0), so this step lands on the target instead of passing
    // it, and still returns true. The call after it has nowhere to go and returns false.
    EXPECT_TRUE(step());
    expectNear(walker.placement().position(), {1, 2.5f, 0}, "landed");
    EXPECT_FALSE(step()) << "already there";
    expectNear(walker.placement().position(), {1, 2.5f, 0}, "stays");
}

// A target given as -0 where it was 0 is the same point: the leg goes on as
// it was, bit for bit, rather than starting again from where the walker is
// (a direction and distance worked out anew round differently).
TEST_F(LegWalkTest, ATargetEqualInValueKeepsItsLeg) {
    map.placement().setLocalPosition({0.1f, 0.3f, 0.7f});
    auto& twin = SceneObject::create("Twin", &map.placement());
    LegWalk twinWalk;
    walker.placement().setPosition({0.05f, 0.0f, 0.0f});
    twin.placement().setPosition({0.05f, 0.0f, 0.0f});
    // Twelve steps of 0.37 cover 4.44 of the roughly 10.7 units to the target, so neither walker
    // arrives and every frame compares legs in progress. The twin's target has -0 on odd frames.
    for (int frame = 0; frame < 12; ++frame) {
        walk.step(walker.placement(), {10, 4, 0}, 0.37f);
        twinWalk.step(twin.placement(), {10, 4, frame % 2 ? -0.0f : 0.0f}, 0.37f);
        const vec3 a = walker.placement().localPosition();
        const vec3 b = twin.placement().localPosition();
        ASSERT_EQ(a.x, b.x) << "frame " << frame;
        ASSERT_EQ(a.y, b.y) << "frame " << frame;
        ASSERT_EQ(a.z, b.z) << "frame " << frame;
    }
}

TEST_F(LegWalkTest, AWalkerFarDownFollowsAMoveOfItsTopmostParent) {
    engine::Placement* at = &world.placement();
    // Puts six links between World and the walker. Moving World then leaves the local placement of
    // the walker and of each link untouched, so the change shows only to a check that reaches the
    // top of the chain.
    for (int depth = 0; depth < 6; ++depth)
        at = &SceneObject::create("link", at).placement();
    walker.setParent(&at->sceneObject(), false);
    walker.placement().setLocalPosition({0, 0, 0});
    step();
    expectNear(walker.placement().position(), {1, 0, 0}, "first step");
    world.placement().setLocalPosition({0, 3, 0});
    step();
    expectNear(walker.placement().position(), vec3(1, 3, 0) + glm::normalize(vec3(9, -3, 0)),
               "after the top moved");
}

}  // namespace
}  // namespace city::test
