/*
 * Checks how a ray or a press finds its object. The ray tests cast straight at PickBox components
 * and check the nearest hit, its distance and its normal. The press tests install a simple camera,
 * feed mouse or touch input, step the runtime and count the presses each object receives. A press
 * tries the flat colliders first and the pick boxes after them, and skips whatever belongs to the
 * camera.
 */
#include "PhysicsFixture.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PointerCamera.h"
#include "engine/physics/PressReceiver.h"

using namespace engine;

namespace {

// An orthographic camera looking along +z from z = -10: 100 pixels per unit,
// the screen centre at the world origin.
class TestCamera : public Component, public PointerCamera {
public:
    // Ignores the given depth; every result lies on the camera plane. Screen (1060, 640) gives (1,
    // 1, -10).
    glm::vec3 screenToWorld(glm::vec3 s) const override {
        return {(s.x - 960.0f) / 100.0f, (s.y - 540.0f) / 100.0f, -10.0f};
    }
    // The rays are parallel: the screen point moves the origin and leaves the direction alone.
    Ray screenPointToRay(glm::vec2 s) const override {
        return Ray(screenToWorld({s, 0.0f}), {0, 0, 1});
    }
};

class PressCounter : public SwitchableComponent, public PressReceiver {
public:
    int presses = 0;
    void onPointerPress() override { ++presses; }
};

// `distance` is not read when `hit` is null.
struct RayCase {
    const char* name;
    Ray ray;
    const char* hit;  // nullptr: none
    float distance;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const RayCase& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace

class RaycastTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
protected:
    void SetUp() override {
        auto& near = object("Near", {0, 0});
        // The helper put the object at z 0, so the depth is set here.
        near.placement().setPosition({0, 0, 5});
        near.addComponent<PickBox>();
        auto& far = object("Far", {0, 0});
        far.placement().setPosition({0, 0, 10});
        // Far now spans -2..2 in x and y and 9..11 in z, wider than Near, so a ray can pass beside
        // Near and still hit it.
        far.placement().setLocalScale({4, 4, 2});
        far.addComponent<PickBox>();
        auto& turned = object("Turned", {10, 0});
        // Turned about y, so an edge points at the ray and comes half a diagonal, 0.7071, nearer
        // than the centre.
        turned.placement().setLocalAngles({0, 45, 0});
        turned.addComponent<PickBox>().setCenter({0, 0, 0});
        auto& off = object("Off", {-10, 0});
        off.addComponent<PickBox>().setEnabled(false);
    }
};

TEST_P(RaycastTest, NearestBoxIsHit) {
    const RayCase& c = GetParam();
    auto hit = physics.raycast(c.ray);
    if (!c.hit) {
        EXPECT_FALSE(hit);
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->sceneObject().name(), c.hit);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    // The reported point must agree with the reported distance along the ray.
    EXPECT_NEAR(glm::length(hit->point - c.ray.pointAt(c.distance)), 0.0f, 1e-4f);
}

// Distances run from the ray's origin to the face it enters: Near's front is at z 4.5, so 4.5 + 10
// = 14.5; Far's is at 9, giving 19, and from behind 20 - 11 = 9. The ray that starts inside Near
// does not hit it and goes on to Far, 9 - 5 = 4.
INSTANTIATE_TEST_SUITE_P(
    Rays, RaycastTest,
    ::testing::Values(RayCase{"ThroughBoth", Ray({0, 0, -10}, {0, 0, 1}), "Near", 14.5f},
                      RayCase{"BesideTheSmallOne", Ray({1.5f, 0, -10}, {0, 0, 1}), "Far", 19.0f},
                      RayCase{"FromBehind", Ray({0, 0, 20}, {0, 0, -1}), "Far", 9.0f},
                      RayCase{"TurnedBoxCorner", Ray({10, 0, -10}, {0, 0, 1}), "Turned",
                              10.0f - 0.70710678f},
                      RayCase{"DisabledBoxIsSkipped", Ray({-10, 0, -10}, {0, 0, 1}), nullptr, 0},
                      RayCase{"StartingInsideMisses", Ray({0, 0, 5}, {0, 0, 1}), "Far", 4.0f},
                      RayCase{"Away", Ray({0, 0, -10}, {0, 0, -1}), nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RaycastNormalFacesTheRay) {
    auto& cube = object("Cube", {0, 0});
    cube.addComponent<PickBox>().setSize({2, 2, 2});
    auto hit = physics.raycast(Ray({-5, 0, 0}, {1, 0, 0}));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);
    // The face is 4 away, beyond the limit of 3.5, so there is no hit.
    EXPECT_FALSE(physics.raycast(Ray({-5, 0, 0}, {1, 0, 0}), 3.5f));
}

class PressTest : public PhysicsTest {
protected:
    void SetUp() override {
        auto& camera = SceneObject::create("Camera");
        physics.setPointerCamera(Ref<Component>(camera.addComponent<TestCamera>()));
    }
    // A press and release of the primary button at a screen point.
    void click(glm::vec2 screen) {
        // The pointer moves first, so the press happens at the new point. Press and release each
        // get a frame of their own.
        runtime.input().mouseMoved(screen);
        runtime.input().mousePressed(0);
        runtime.step();
        runtime.input().mouseReleased(0);
        runtime.step();
    }
    void tap(glm::vec2 screen) {
        runtime.input().touchBegan(0, screen);
        runtime.step();
        runtime.input().touchEnded(0, screen);
        runtime.step();
    }
};

TEST_F(PressTest, PressOverAColliderReachesItsObjectOnce) {
    auto& button = object("Button", {1, 1});
    box(button, {1, 1});
    auto& counter = button.addComponent<PressCounter>();
    auto& other = object("Other", {-3, 0});
    box(other, {1, 1});
    auto& otherCounter = other.addComponent<PressCounter>();

    click({1060, 640});  // world (1, 1)
    EXPECT_EQ(counter.presses, 1);
    // One more, not two: a touch must not also arrive as a mouse press.
    tap({1060, 640});
    EXPECT_EQ(counter.presses, 2);
    click({1500, 100});  // nothing there
    EXPECT_EQ(counter.presses, 2);
    EXPECT_EQ(otherCounter.presses, 0);
}

TEST_F(PressTest, TwoDimensionalCollidersWinOverBoxesAndBoxesCatchTheRest) {
    auto& flat = object("Flat", {0, 0});
    box(flat, {1, 1});
    auto& flatCounter = flat.addComponent<PressCounter>();
    auto& model = object("Model", {0, 0});
    // The box's front face is at z -2, nearer to the camera than the flat collider at z 0, so the
    // flat one wins by kind and not by depth.
    model.addComponent<PickBox>().setSize({4, 4, 4});
    auto& modelCounter = model.addComponent<PressCounter>();

    click({960, 540});  // both under the pointer
    EXPECT_EQ(flatCounter.presses, 1);
    EXPECT_EQ(modelCounter.presses, 0);
    // x 1.5 is outside the flat box, which ends at 0.5, and inside the model, which ends at 2.
    click({1110, 540});  // world (1.5, 0): only the box
    EXPECT_EQ(modelCounter.presses, 1);
    EXPECT_EQ(flatCounter.presses, 1);
}

// A camera may carry a trigger box the size of its view; it is under every
// press but is never what was pressed.
TEST_F(PressTest, TheCamerasOwnCollidersAreNotPressed) {
    SceneObject& camera = *SceneObject::find("Camera");
    // Puts the view box nearer to the viewer than the button, so it would come first if it were
    // not skipped.
    camera.placement().setPosition({0, 0, -10});
    // Reaches 50 units each way and so covers every point pressed below.
    box(camera, {100, 100}).setTrigger(true);
    auto& cameraCounter = camera.addComponent<PressCounter>();
    auto& button = object("Button", {1, 1});
    box(button, {1, 1});
    auto& counter = button.addComponent<PressCounter>();
    auto& model = object("Model", {-3, 0});
    model.addComponent<PickBox>().setSize({1, 1, 1});
    auto& modelCounter = model.addComponent<PressCounter>();

    tap({1060, 640});    // world (1, 1)
    // Flat colliders normally win over pick boxes, so the model is reached only if the camera's
    // own box is left out.
    click({660, 540});   // world (-3, 0): the picking box behind the view box
    click({1500, 100});  // only the view box
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(modelCounter.presses, 1);
    EXPECT_EQ(cameraCounter.presses, 0);
}

// Uses the plain fixture, which sets no pointer camera. The button would cover the point, so the
// missing camera is the only reason for an empty result.
TEST_F(PhysicsTest, WithoutACameraPressesPickNothing) {
    auto& button = object("Button", {0, 0});
    box(button, {100, 100});
    auto& counter = button.addComponent<PressCounter>();
    EXPECT_EQ(physics.pressAt({960, 540}), nullptr);
    EXPECT_EQ(counter.presses, 0);
}
