/*
 * Checks colliders at three levels: point queries on a collider and on the whole world, boxes
 * dropped onto static shapes, and the geometry functions that cut an outline into convex pieces.
 * Most tests share the outline kU, whose notch lies inside the convex hull but outside the shape,
 * so an answer based on the hull fails. The world tests take a fresh runtime from the PhysicsTest
 * fixture, while the PolygonGeometry tests call the geometry directly and need no world.
 */
#include <glm/gtc/quaternion.hpp>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/SceneDocument.h"

using namespace engine;

namespace {

// A "U" open at the top: arms at x 0..1 and 2..3, floor y 0..1, notch x 1..2 above y 1.
const physics::Path kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

// Points are in the path's own coordinates; each test maps them to world space itself.
struct PointCase {
    glm::vec2 point;
    bool inside;
};

// Every point keeps clear of the outline, so no case depends on whether the boundary counts as
// inside.
const PointCase kUPoints[] = {
    {{0.5f, 2.5f}, true},   // left arm
    {{2.5f, 2.5f}, true},   // right arm
    {{1.5f, 0.5f}, true},   // floor
    {{1.5f, 2.0f}, false},  // notch: inside the hull, outside the shape
    {{1.5f, 1.2f}, false},  // just above the floor
    {{-0.1f, 1.0f}, false}, {{3.5f, 0.5f}, false},
};

}  // namespace

TEST_F(PhysicsTest, ConcavePolygonAnswersPointTestsExactly) {
    auto& shape = object("U", {10, 20});
    auto& polygon = shape.addComponent<PolygonCollider>();
    polygon.setPoints(kU);
    for (const PointCase& c : kUPoints) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        // The object is neither turned nor scaled, so its position is simply added: (0.5, 2.5) is
        // asked as (10.5, 22.5).
        EXPECT_EQ(polygon.colliderAt(c.point + glm::vec2(10, 20)), c.inside);
        EXPECT_EQ(physics.colliderAt(c.point + glm::vec2(10, 20)) == &polygon, c.inside);
    }
}

TEST_F(PhysicsTest, PointTestsFollowScaleRotationAndOffset) {
    auto& shape = object("U", {0, 0});
    shape.placement().setLocalScale({2, 2, 1});
    shape.placement().setLocalAngles({0, 0, 90});
    auto& polygon = shape.addComponent<PolygonCollider>();
    polygon.setPoints(kU);
    // The offset is applied before scale and rotation, so this 1 becomes 2 world units, along +y
    // after the quarter turn.
    polygon.setOffset({1, 0});
    // Local p maps to world R90 * (2 * (p + offset)) = (-2 (p.y), 2 (p.x + 1)).
    for (const PointCase& c : kUPoints) {
        glm::vec2 local = c.point + glm::vec2(1, 0);
        // For example, point (0.5, 2.5) becomes local (1.5, 2.5) and world (-5, 3).
        glm::vec2 world(-2.0f * local.y, 2.0f * local.x);
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(polygon.colliderAt(world), c.inside);
    }
    // Local y 0..3 becomes world x -6..0, and offset local x 1..4 becomes world y 2..8.
    Bounds bounds = polygon.bounds();
    EXPECT_NEAR(bounds.min.x, -6.0f, 1e-4f);
    EXPECT_NEAR(bounds.max.x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.min.y, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.max.y, 8.0f, 1e-4f);
}

TEST_F(PhysicsTest, DisabledOrInactiveCollidersContainNothing) {
    auto& a = object("A", {0, 0});
    auto& boxA = box(a, {2, 2});
    auto& b = object("B", {0, 0});
    box(b, {2, 2});
    EXPECT_EQ(physics.overlapPointAll({0.5f, 0.5f}).size(), 2u);
    // Switches off one component, whereas setActive below switches off the whole object; both must
    // hide the collider from queries.
    boxA.setEnabled(false);
    EXPECT_FALSE(boxA.colliderAt({0.5f, 0.5f}));
    EXPECT_EQ(physics.overlapPointAll({0.5f, 0.5f}),
              (std::vector<Collider*>{b.getComponent<Collider>()}));
    b.setActive(false);
    EXPECT_EQ(physics.colliderAt({0.5f, 0.5f}), nullptr);
}

TEST_F(PhysicsTest, WorldQueryListsNearestToTheViewerFirst) {
    // The far object is created first, so listing hits in creation order would fail.
    auto& back = object("Back", {0, 0});
    back.placement().setPosition({0, 0, 5});
    box(back, {2, 2});
    auto& front = object("Front", {0, 0});
    front.placement().setPosition({0, 0, -1});
    box(front, {2, 2});
    // The point has no depth: z decides only the order of the hits, with the smaller z first.
    auto hits = physics.overlapPointAll({0, 0});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(&hits[0]->sceneObject(), &front);
    EXPECT_EQ(&hits[1]->sceneObject(), &back);
}

struct DropCase {
    const char* name;
    float startX;
    float restY;  // centre of a 0.5 box at rest
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const DropCase& c, std::ostream* out) {
    *out << c.name;
}

class ConcaveDropTest : public PhysicsTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ConcaveDropTest, BoxesRestOnTheRealOutlineNotItsHull) {
    auto& shape = object("U", {0, 0});
    shape.addComponent<PolygonCollider>().setPoints(kU);
    auto& crate = object("Crate", {GetParam().startX, 4.0f});
    box(crate, {0.5f, 0.5f});
    auto& rb = body(crate);
    rb.setGravityFactor(1.0f);
    // Without turning, the resting centre stays exactly half a side, 0.25, above the surface.
    rb.setLockRotation(true);
    auto& log = crate.addComponent<ContactLog>();
    stepFixed(150);
    EXPECT_NEAR(crate.placement().position().y, GetParam().restY, 0.03f);
    // Exactly one enter: the crate must neither bounce free and land again nor report parts of the
    // outline separately.
    EXPECT_EQ(log.count("enter U"), 1);
}

// Heights are surface plus 0.25: the notch floor at y 1 gives 1.25 and the arm tops at y 3 give
// 3.25. A hull would hold the first crate at 3.25 too.
INSTANTIATE_TEST_SUITE_P(Places, ConcaveDropTest,
                         ::testing::Values(DropCase{"IntoTheNotch", 1.5f, 1.25f},
                                           DropCase{"OnTheLeftArm", 0.5f, 3.25f},
                                           DropCase{"OnTheRightArm", 2.5f, 3.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, StaticShapesFollowTheirObjectsScale) {
    auto& floor = object("Floor", {0, 0});
    box(floor, {4, 1});
    auto& crate = object("Crate", {0, 3});
    box(crate, {1, 1});
    auto& rb = body(crate);
    rb.setGravityFactor(1.0f);
    rb.setLockRotation(true);
    // The box already exists at its old size here, so the change has to reach a collider that was
    // set up earlier.
    floor.placement().setLocalScale({1, 2, 1});  // the floor's top rises from 0.5 to 1
    stepFixed(150);
    // Floor top 1 plus half the crate, 0.5; with the old scale the crate would rest at 1.0.
    EXPECT_NEAR(crate.placement().position().y, 1.5f, 0.03f);
}

TEST_F(PhysicsTest, CollidersComeFromDocumentsThroughTheTypeRegistry) {
    // The document names its components by type, so the types are registered before it is parsed
    // and instantiated.
    registerPhysicsTypes();
    auto document = SceneDocument::parse(R"({"objects": [{"name": "Area", "components": [
        {"type": "PolygonCollider", "fields": {"isTrigger": true, "offset": [1, 0],
            "points": [[0, 0], [3, 0], [3, 3], [2, 3], [2, 1], [1, 1], [1, 3], [0, 3]]}},
        {"type": "BoxCollider", "fields": {"size": [2, 4]}},
        {"type": "RigidBody", "fields": {"kind": 1, "mass": 3}}]}]})");
    SceneObject* area = document.instantiate().front();
    auto* polygon = area->getComponent<PolygonCollider>();
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->isTrigger());
    EXPECT_EQ(polygon->points().size(), kU.size());
    // These two points also prove the offset was read: less (1, 0) they are (0.5, 2.5) in the left
    // arm and (1.5, 2.5) in the notch. Without the offset both answers would swap.
    EXPECT_TRUE(polygon->colliderAt({1.5f, 2.5f}));
    EXPECT_FALSE(polygon->colliderAt({2.5f, 2.5f}));
    EXPECT_EQ(area->getComponent<BoxCollider>()->size(), glm::vec2(2, 4));
    auto* rb = area->getComponent<RigidBody>();
    EXPECT_TRUE(rb->kinematic());
    EXPECT_FLOAT_EQ(rb->mass(), 3.0f);
    // The polygon counts as one collider, however many pieces it needs, and the body is not
    // counted.
    EXPECT_EQ(physics.colliderCount(), 2);
}

TEST(PolygonGeometry, ConvexPiecesCoverTheShapeWithoutOverlap) {
    const auto pieces = physics::convexPieces(kU, 8);
    ASSERT_GE(pieces.size(), 2u);
    float area = 0.0f;
    for (const auto& piece : pieces) {
        EXPECT_TRUE(physics::isConvex(piece));
        EXPECT_LE(piece.size(), 8u);
        // A positive signed area means counter-clockwise winding, the same as kU.
        EXPECT_GT(physics::signedArea(piece), 0.0f);
        area += physics::signedArea(piece);
    }
    // The U covers 9 - 2 = 7. A gap would lower the sum and an overlap would raise it.
    EXPECT_NEAR(area, physics::signedArea(kU), 1e-4f);
    // A clockwise copy gives the same pieces' area.
    physics::Path reversed(kU.rbegin(), kU.rend());
    float reversedArea = 0.0f;
    for (const auto& piece : physics::convexPieces(reversed, 8))
        reversedArea += physics::signedArea(piece);
    // The reversed path itself has area -7, so reaching +7 shows that pieces come out
    // counter-clockwise whatever the input winding.
    EXPECT_NEAR(reversedArea, physics::signedArea(kU), 1e-4f);
}

TEST(PolygonGeometry, DegeneratePathsGiveNoPieces) {
    EXPECT_TRUE(physics::convexPieces({{0, 0}, {1, 1}}, 8).empty());
    // Enough points, but all on one line, so they enclose no area.
    EXPECT_TRUE(physics::convexPieces({{0, 0}, {1, 1}, {2, 2}}, 8).empty());
    EXPECT_TRUE(physics::convexPieces({{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 8).empty());
}
