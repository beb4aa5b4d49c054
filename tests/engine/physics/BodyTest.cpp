/*
 * Checks how rigid bodies and colliders work together with the scene: poses pass from placement to
 * body and back, and velocity, gravity and mass act on them. Further tests cover colliders that
 * change their body, components older than the physics world or owned by another Runtime, and
 * trigger events of moved static colliders. Tests build objects with the fixture's helpers, then
 * step the simulation, because moves take effect in a step and not at the call.
 */
#include "PhysicsFixture.h"

using namespace engine;

namespace engine {
// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(BodyKind kind, std::ostream* out) {
    // Indexed by the enumerator's value, so the order must match BodyKind, and a new kind needs a
    // name here.
    static const char* const kNames[] = {"Dynamic", "Kinematic", "Static"};
    *out << kNames[static_cast<int>(kind)];
}
}  // namespace engine

class MovePositionTest : public PhysicsTest, public ::testing::WithParamInterface<BodyKind> {};

TEST_P(MovePositionTest, ReachesTheTargetDuringTheNextStep) {
    auto& car = object("Car", {1, 2});
    box(car, {1, 1});
    auto& rb = body(car, GetParam());
    rb.setVelocity({0.5f, 0});
    rb.moveTo({2, 1});
    EXPECT_EQ(glm::vec2(car.placement().position()), glm::vec2(1, 2));  // not before the step
    stepFixed();
    EXPECT_NEAR(rb.position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(rb.position().y, 1.0f, 1e-4f);
    EXPECT_NEAR(car.placement().position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(car.placement().position().y, 1.0f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 0.5f, 1e-4f);  // the move does not keep its speed
    stepFixed();
    // A step lasts 0.02 s, so the kept velocity of 0.5 adds 0.01 to the reached 2.0.
    EXPECT_NEAR(rb.position().x, 2.01f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Types, MovePositionTest,
                         ::testing::Values(BodyKind::Kinematic, BodyKind::Dynamic));

TEST_F(PhysicsTest, MovedPlacementsMoveTheirBodies) {
    auto& car = object("Car", {0, 0});
    box(car, {1, 1});
    auto& rb = body(car);
    stepFixed();
    car.placement().setPosition({5, 6, 7});
    car.placement().setLocalAngles({0, 0, 30});
    stepFixed();
    EXPECT_NEAR(rb.position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(rb.position().y, 6.0f, 1e-4f);
    EXPECT_NEAR(rb.rotation(), 30.0f, 1e-3f);
    EXPECT_NEAR(car.placement().position().z, 7.0f, 1e-6f);  // z is the placement's own
}

TEST_F(PhysicsTest, BodiesWriteTheirPoseBackToTheTransform) {
    auto& car = object("Car", {0, 0});
    // The simulation is two-dimensional; this z must survive when the body's pose is written back.
    car.placement().setPosition({0, 0, 3});
    box(car, {1, 1});
    auto& rb = body(car);
    rb.setVelocity({1, 2});
    rb.setSpin(90);
    stepFixed(50);  // one second
    EXPECT_NEAR(car.placement().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(car.placement().position().y, 2.0f, 1e-3f);
    EXPECT_NEAR(car.placement().position().z, 3.0f, 1e-6f);
    EXPECT_NEAR(car.placement().angles().z, 90.0f, 0.05f);
}

TEST_F(PhysicsTest, GravityActsOnlyThroughTheBodysScale) {
    auto& still = object("Still", {0, 0});
    box(still, {1, 1});
    auto& stillBody = body(still);
    auto& falling = object("Falling", {5, 0});
    box(falling, {1, 1});
    body(falling).setGravityFactor(2.0f);
    EXPECT_FLOAT_EQ(stillBody.gravityFactor(), 0.0f);
    stepFixed(50);
    EXPECT_FLOAT_EQ(still.placement().position().y, 0.0f);
    // The distance fallen in one second is half the acceleration, so passing 9 units takes more
    // than about 18 units per second squared.
    EXPECT_LT(falling.placement().position().y, -9.0f);
}

TEST_F(PhysicsTest, MassDecidesWhoGivesWay) {
    // A heavy and a light box meet head-on at equal speed: the pair moves the
    // heavy box's way afterwards.
    auto& heavy = object("Heavy", {-2, 0});
    box(heavy, {1, 1});
    auto& heavyBody = body(heavy);
    heavyBody.setMass(100.0f);
    auto& light = object("Light", {2, 0});
    box(light, {1, 1});
    auto& lightBody = body(light);
    lightBody.setMass(1.0f);
    heavyBody.setVelocity({3, 0});
    lightBody.setVelocity({-3, 0});
    // The facing edges start 3 apart and close at 6 per second, so the boxes meet after about 25
    // of the 60 steps.
    stepFixed(60);
    EXPECT_GT(heavyBody.velocity().x, 2.0f);
    // Momentum 100 * 3 - 1 * 3 = 297 over a mass of 101 gives about 2.94 for a pair moving
    // together, so 2 leaves some margin.
    EXPECT_GT(lightBody.velocity().x, 2.0f);
}

TEST_F(PhysicsTest, CollidersMoveToANewBodyAndBackToTheirOwn) {
    auto& crate = object("Crate", {0, 0});
    auto& collider = box(crate, {1, 1});
    stepFixed();
    EXPECT_EQ(collider.attachedRigidbody(), nullptr);
    auto& rb = body(crate);
    rb.setVelocity({0, -1});
    stepFixed();
    EXPECT_EQ(collider.attachedRigidbody(), &rb);
    destroyNow(rb);
    stepFixed();
    EXPECT_EQ(collider.attachedRigidbody(), nullptr);
    // One step at velocity -1 moved the crate to y = -0.02, and the collider must still be found
    // there without its body.
    EXPECT_TRUE(collider.colliderAt({0, -0.02f}));
}

TEST(PhysicsWorld, ComponentsEnabledBeforeTheWorldJoinIt) {
    auto physicsLater = std::make_unique<Runtime>();
    auto& crate = SceneObject::create("Crate");
    crate.addComponent<BoxCollider>();
    auto& rb = crate.addComponent<RigidBody>();
    {
        // Created after the components, so the world has to pick up what is already enabled; the
        // inner scope ends it while they still exist.
        Physics world(*physicsLater);
        EXPECT_EQ(world.colliderCount(), 1);
        rb.setVelocity({1, 0});
        physicsLater->stepFrames(50, 0.02);
        EXPECT_NEAR(crate.placement().position().x, 1.0f, 1e-3f);
    }
    // The world is gone: the body keeps its last state without crashing.
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
    physicsLater->stepFrames(2, 0.02);
}

TEST_F(PhysicsTest, AnotherRuntimesObjectsStayOutOfThisWorld) {
    {
        Runtime other;
        SceneObject::create("Elsewhere").addComponent<BoxCollider>();
        // The newer Runtime is the current one while it lives, and it has no physics; the
        // fixture's world is current again after the block.
        EXPECT_EQ(Physics::currentOrNull(), nullptr);
    }
    EXPECT_EQ(Physics::currentOrNull(), &physics);
    EXPECT_EQ(physics.colliderCount(), 0);
}

TEST_F(PhysicsTest, MovedStaticCollidersTakeTheirShapeAlong) {
    auto& section = object("Section", {10, 0});
    // Has a collider but no body, so the moves below change a static shape.
    box(section, {2, 2}).setTrigger(true);
    auto& camera = object("Camera", {0, 0});
    box(camera, {1, 1});
    body(camera, BodyKind::Kinematic);
    auto& log = camera.addComponent<ContactLog>();
    stepFixed();
    EXPECT_TRUE(log.events.empty());
    section.placement().setPosition({0.5f, 0, 0});
    stepFixed();
    EXPECT_EQ(log.events, std::vector<std::string>{"tenter Section"});
    // Both changes must reach the shape: unturned, the section's edge would lie at 0.8, beyond the
    // camera's edge at 0.5, and the trigger would end here instead of staying.
    section.placement().setLocalAngles({0, 0, 45});
    section.placement().setPosition({1.8f, 0, 0});  // the turned corner reaches x = 0.39
    stepFixed();
    EXPECT_EQ(log.count("tstay Section"), 1);
    section.placement().setLocalAngles({0, 0, 0});  // square again: its edge is at x = 0.8
    stepFixed();
    EXPECT_EQ(log.count("texit Section"), 1);
}
