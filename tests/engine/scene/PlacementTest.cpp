/*
 * Checks the placement tree: Euler angles, world values composed through parents, re-parenting,
 * lookup by path, and the version numbers that tell a placement when something above it changed.
 * The fixture hangs a child under a moved, turned and scaled parent whose numbers can be worked
 * out by hand, and the tests built on it read or write values through that pair. Comparisons allow
 * a tolerance where values are written out by hand, and are exact where two ways of computing must
 * agree to the last bit.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace glm {
// Angles read as "30,0,0" in test names and output.
void PrintTo(const vec3& v, std::ostream* out) {
    *out << v.x << "," << v.y << "," << v.z;
}
}  // namespace glm

namespace {

// Checks each axis by itself, so a failure names the one that is off. The tolerance is absolute
// and needs raising for large coordinates.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// Same rotation, whatever the sign of the quaternion.
void expectSameRotation(const glm::quat& a, const glm::quat& b) {
    // A quaternion and its negative describe one rotation, and for unit quaternions the dot
    // product is then 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

class EulerRoundTrip : public ::testing::TestWithParam<glm::vec3> {};

TEST_P(EulerRoundTrip, DegreesSurviveAQuaternion) {
    const glm::vec3 degrees = GetParam();
    glm::vec3 back = eulerDegreesFromQuat(quatFromEulerDegrees(degrees));
    expectNear(back, degrees, 1e-2f);
}

// Euler angles are not unique: (100, 0, 0) and (80, 180, 180) are the same rotation. The x angles
// here stay within 90 degrees of zero, counting 350 as -10, so that a triple can come back as it
// was given. A new case should keep to that range.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(glm::vec3(0, 0, 0), glm::vec3(30, 0, 0),
                                           glm::vec3(0, 45, 0), glm::vec3(0, 0, 60),
                                           glm::vec3(10, 20, 30), glm::vec3(350, 200, 5),
                                           glm::vec3(80, 270, 180)));

TEST(EulerOrder, AppliesZThenXThenY) {
    // z 90 turns x to y; then y 90 turns y... stays y; x axis check on a point.
    glm::quat q = quatFromEulerDegrees({0, 90, 90});
    // With y applied first, x would turn to -z and the z rotation would leave it there, so this
    // point tells the two orders apart.
    expectNear(q * glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    glm::quat r = quatFromEulerDegrees({90, 90, 0});
    // Turning by x takes y to z, and turning by y then takes z to x. In the other order the point
    // would end on z.
    expectNear(r * glm::vec3(0, 1, 0), glm::vec3(1, 0, 0));
    // At x = 90 the y and z turns share one axis, so only their combination is fixed. The
    // conversion is expected to put all of it in y and leave z at zero.
    expectNear(eulerDegreesFromQuat(quatFromEulerDegrees({90, 30, 0})), {90, 30, 0}, 1e-2f);
}

class PlacementTest : public ::testing::Test {
protected:
    PlacementTest() {
        parent.setLocalPosition({10, 0, 0});
        parent.setLocalAngles({0, 0, 90});
        parent.setLocalScale({2, 2, 2});
        // Passing false keeps the child's local values, so they are not recomputed to hold its old
        // world position.
        child.setParent(&parent, false);
        child.setLocalPosition({1, 0, 0});
    }
    // Members are initialised in the order they are declared, so the runtime is in place when the
    // two objects below are created. Keep it first.
    Runtime runtime;
    Placement& parent = SceneObject::create("parent").placement();
    Placement& child = SceneObject::create("child").placement();
};

TEST_F(PlacementTest, WorldPlacementComposesParents) {
    // The child's (1, 0, 0) is scaled by 2, turned by 90 degrees to (0, 2, 0) and then moved by
    // the parent's (10, 0, 0).
    expectNear(child.position(), {10, 2, 0});
    expectSameRotation(child.rotation(), quatFromEulerDegrees({0, 0, 90}));
    expectNear(child.worldScale(), {2, 2, 2});
    // A point one unit along the child's own x lies another 2 up world y, because the parent's
    // scale and turn apply to it as well.
    expectNear(child.toWorld({1, 0, 0}), {10, 4, 0});
    expectNear(child.toLocal({10, 4, 0}), {1, 0, 0});
}

// The local matrix is translate * rotate * scale to the last bit, and the
// world matrix is the parents' times it.
TEST_F(PlacementTest, TheLocalMatrixIsTranslateRotateScale) {
    child.setLocalAngles({20, 35, -70});
    // Uneven and negative scales make a wrong order of multiplication show up, which an even scale
    // could hide.
    child.setLocalScale({0.3f, -1.7f, 2.5f});
    const glm::mat4 product = glm::translate(glm::mat4(1.0f), child.localPosition()) *
                              glm::mat4_cast(child.localRotation()) *
                              glm::scale(glm::mat4(1.0f), child.localScale());
    EXPECT_EQ(child.localMatrix(), product);
    EXPECT_EQ(child.localToWorldMatrix(), parent.localMatrix() * product);
}

// Under parents that only translate the position is summed directly; it
// must equal the matrices' result to the last bit, and a rotated or scaled
// parent anywhere up the chain takes the matrices' path.
TEST(PlacementPosition, EqualsTheWorldMatrixUnderPlainAndTurnedParents) {
    Runtime runtime;
    Placement& top = SceneObject::create("top").placement();
    Placement& middle = SceneObject::create("middle", &top).placement();
    Placement& low = SceneObject::create("low", &middle).placement();
    Placement& leaf = SceneObject::create("leaf", &low).placement();
    // y: summed leaf-first the result differs in its last bit.
    top.setLocalPosition({0.1f, 0.7f, 12345.678f});
    middle.setLocalPosition({-3.3f, 0.3f, 1e-3f});
    low.setLocalPosition({1e6f, 0.2f, -0.1f});
    leaf.setLocalPosition({0.2f, 0.1f, 0.05f});
    // The reference result: the leaf's local position taken through the matrix of its parent. The
    // leaf's own angles and scale have no part in it, so setting them below must not move the
    // leaf.
    const auto viaMatrices = [&] {
        return glm::vec3(low.localToWorldMatrix() * glm::vec4(leaf.localPosition(), 1.0f));
    };
    EXPECT_EQ(leaf.position(), viaMatrices());
    leaf.setLocalAngles({10, 20, 30});
    leaf.setLocalScale({0.3f, 3.0f, 1.0f});
    EXPECT_EQ(leaf.localToWorldMatrix(),
              top.localMatrix() * middle.localMatrix() * low.localMatrix() * leaf.localMatrix());
    // One turned parent in the middle of the chain is enough to make a plain sum of positions
    // wrong, as it swings everything below it.
    middle.setLocalAngles({0, 0, 33});
    EXPECT_EQ(leaf.position(), viaMatrices());
    // Clears the turn again, so that the scale set on the top placement is the only thing left
    // that a plain sum would miss.
    middle.setLocalAngles({0, 0, 0});
    top.setLocalScale({1, 2, 1});
    EXPECT_EQ(leaf.position(), viaMatrices());
    // The top's y scale doubles all that lies below it: 0.7 + 2 * 0.6 = 1.9. The wide tolerance is
    // for x, where neighbouring floats near a million lie 0.0625 apart.
    expectNear(leaf.position(),
               {0.1f - 3.3f + 1e6f + 0.2f, 0.7f + 2 * (0.3f + 0.2f + 0.1f),
                12345.678f + 1e-3f - 0.1f + 0.05f},
               0.1f);
}

TEST_F(PlacementTest, SettingWorldValuesWritesLocalOnes) {
    // The target is (0, 6, 0) away from the parent. Turning that back by 90 degrees gives (6, 0,
    // 0), and dividing by the scale of 2 gives (3, 0, 0).
    child.setPosition({10, 6, 0});
    expectNear(child.localPosition(), {3, 0, 0});
    // The quaternion takes w first, so this is no rotation. Under a parent turned by 90 the child
    // needs -90 locally, which is read back as 270.
    child.setRotation(glm::quat(1, 0, 0, 0));
    expectNear(child.localAngles(), {0, 0, 270});
}

struct ReparentCase {
    bool worldPositionStays;
    glm::vec3 position;       // world, after moving to the root
    glm::vec3 localPosition;  // after moving to the root
    glm::vec3 localScale;
};

void PrintTo(const ReparentCase& c, std::ostream* out) {
    *out << (c.worldPositionStays ? "keep world" : "keep local");
}

// PlacementTest already derives from the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would bring that base in twice.
class Reparent : public PlacementTest, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(Reparent, KeepsWorldOrLocalPlacement) {
    // Keeping the world placement moves the parent's effect into the local values, so the position
    // becomes (10, 2, 0) and the scale 2. Keeping the local one leaves (1, 0, 0) and scale 1, and
    // the child jumps in the world.
    child.setParent(nullptr, GetParam().worldPositionStays);
    expectNear(child.position(), GetParam().position);
    expectNear(child.localPosition(), GetParam().localPosition);
    expectNear(child.localScale(), GetParam().localScale);
    // And back under the parent.
    child.setParent(&parent, GetParam().worldPositionStays);
    // Both modes end where they began: one never moved the child in the world, and the other kept
    // local values that give the same place under the same parent.
    expectNear(child.position(), {10, 2, 0});
}

INSTANTIATE_TEST_SUITE_P(Modes, Reparent,
                         ::testing::Values(ReparentCase{true, {10, 2, 0}, {10, 2, 0}, {2, 2, 2}},
                                           ReparentCase{false, {1, 0, 0}, {1, 0, 0}, {1, 1, 1}}));

TEST_F(PlacementTest, ChildrenByIndexAndPath) {
    Placement& second = SceneObject::create("b", &parent).placement();
    SceneObject::create("leaf", &second);
    EXPECT_EQ(parent.childCount(), 2);
    // Children keep the order in which they were attached, and the fixture attached this one
    // first.
    EXPECT_EQ(&parent.child(0), &child);
    EXPECT_EQ(&parent.child(1), &second);
    EXPECT_EQ(parent.find("b/leaf")->sceneObject().name(), "leaf");
    EXPECT_EQ(parent.find("b/none"), nullptr);
    EXPECT_EQ(parent.find("leaf"), nullptr) << "paths are relative, not searches";
    EXPECT_EQ(&parent.find("b/leaf")->root(), &parent);
    EXPECT_TRUE(parent.find("b/leaf")->isChildOf(parent));
    EXPECT_FALSE(parent.isChildOf(second));
}

TEST_F(PlacementTest, TranslateInSelfAndWorldSpace) {
    child.moveBy({1, 0, 0}, Placement::Space::Self);  // own x points along world y
    // The step is one world unit long: y goes from 2 to 3, so the parent's scale of 2 does not
    // stretch the move.
    expectNear(child.position(), {10, 3, 0});
    child.moveBy({1, 0, 0}, Placement::Space::World);
    expectNear(child.position(), {11, 3, 0});
    // The turn is added to the 90 degrees that the parent already has and brings it back to zero.
    parent.rotate({0, 0, -90});
    expectNear(parent.localAngles(), {0, 0, 0});
}

// A watched leaf three parents down, beside a sibling; each change either
// renews the leaf's ancestors' version or leaves it as it was.
TEST(AncestorsVersion, ChangesExactlyWhenTheChainAboveChanges) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything. The
        // placements are made anew for each case and come in as arguments.
        void (*apply)(Placement& top, Placement& mid, Placement& leaf, Placement& sibling);
        bool renewed;
    };
    const Case cases[] = {
        {"top moved",
         [](Placement& t, Placement&, Placement&, Placement&) {
             t.setLocalPosition({1, 0, 0});
         },
         true},
        {"mid turned",
         [](Placement&, Placement& m, Placement&, Placement&) {
             m.setLocalAngles({0, 0, 30});
         },
         true},
        {"mid scaled",
         [](Placement&, Placement& m, Placement&, Placement&) {
             m.setLocalScale({2, 2, 2});
         },
         true},
        {"mid re-parented",
         [](Placement&, Placement& m, Placement&, Placement& s) { m.setParent(&s, false); }, true},
        {"leaf re-parented",
         [](Placement& t, Placement&, Placement& l, Placement&) { l.setParent(&t); }, true},
        {"leaf moved",
         [](Placement&, Placement&, Placement& l, Placement&) {
             l.setLocalPosition({5, 0, 0});
         },
         false},
        {"leaf turned",
         [](Placement&, Placement&, Placement& l, Placement&) {
             l.rotate({0, 0, 10});
         },
         false},
        {"sibling moved",
         [](Placement&, Placement&, Placement&, Placement& s) {
             s.setLocalPosition({0, 4, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so that no change carries over into the next one.
        Runtime runtime;
        Placement& root = SceneObject::create("root").placement();
        Placement& top = SceneObject::create("top", &root).placement();
        Placement& mid = SceneObject::create("mid", &top).placement();
        Placement& leaf = SceneObject::create("leaf", &mid).placement();
        Placement& sibling = SceneObject::create("sibling", &root).placement();
        // The watch starts before the first reading, so both values compared below come from a
        // watched placement.
        leaf.watchAncestors();
        const uint64_t before = leaf.ancestorsVersion();
        c.apply(top, mid, leaf, sibling);
        // Both directions count: a missed renewal would leave cached results stale, and a needless
        // one would throw good results away. Moving or turning the leaf itself must not renew its
        // own value.
        EXPECT_EQ(leaf.ancestorsVersion() != before, c.renewed) << c.what;
        EXPECT_NE(leaf.ancestorsVersion(), mid.ancestorsVersion())
            << c.what << ": values are shared";
    }
}

TEST(AncestorsVersion, AChangeReachesEveryDescendantOfAWatchedPlacement) {
    Runtime runtime;
    Placement& top = SceneObject::create("top").placement();
    Placement* at = &top;
    // Builds a chain of eight links, each the child of the one before, so that the change has to
    // travel far down from the top.
    for (int depth = 0; depth < 8; ++depth)
        at = &SceneObject::create("link", at).placement();
    Placement& deep = *at;
    Placement& near = SceneObject::create("near", &top).placement();
    deep.watchAncestors();
    const uint64_t deepBefore = deep.ancestorsVersion();
    // This placement is read without a watch of its own. It hangs under the same top as the
    // watched one, and the change there must renew its value too.
    const uint64_t nearBefore = near.ancestorsVersion();
    top.setLocalPosition({0, 1, 0});
    EXPECT_NE(deep.ancestorsVersion(), deepBefore) << "eight levels down";
    EXPECT_NE(near.ancestorsVersion(), nearBefore) << "a child that never watched";
}

}  // namespace
