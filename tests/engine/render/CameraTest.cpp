/*
 * Checks the camera's geometry and how the main camera is chosen. Screen points are turned into
 * world points and rays and compared with extents worked out by hand, or sent back to the screen
 * to see whether they return. Screen z is the distance in front of the camera, and the aspect
 * comes from the display unless a render target or an explicit value replaces it, so tests set the
 * display size before they ask for points. The last part switches tags, enabled flags and active
 * flags on three cameras and asks which one is the main one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"

using namespace engine;

namespace {

// The half width is size * width / height, such as 5.5 * 1920 / 1080 = 9.778. The left limit is
// then -22.53 + 9.778 = -12.752, half the map's width plus that half extent.
struct ExtentCase {
    int width, height;
    float size;
    float halfWidth, halfHeight;
    // Camera-centre limits that keep the view on a 45.06 x 39.02 map.
    float left, right, bottom, top;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type.
void PrintTo(const ExtentCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " at size " << c.size;
}

class ViewExtent : public RenderFixture, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(ViewExtent, CornersOfTheScreenGiveTheHalfExtentAndTheMapLimits) {
    const ExtentCase& c = GetParam();
    runtime_.display().setSize(c.width, c.height);
    Camera& cam = camera("Main", c.size);
    // Off the origin, so that a conversion that forgets the camera's position fails. With z at
    // -10, a screen depth of 10 lands on the plane z = 0.
    cam.placement().setPosition({3, -2, -10});
    const glm::vec3 low = cam.screenToWorld({0, 0, 10});
    const glm::vec3 high = cam.screenToWorld({float(c.width), float(c.height), 10});
    EXPECT_NEAR((high.x - low.x) / 2, c.halfWidth, 1e-3);
    EXPECT_NEAR((high.y - low.y) / 2, c.halfHeight, 1e-3);
    EXPECT_NEAR(low.x, 3 - c.halfWidth, 1e-3);
    EXPECT_NEAR(low.y, -2 - c.halfHeight, 1e-3);
    EXPECT_NEAR(low.z, 0.0f, 1e-4);

    // When the view is larger than the map the limits cross: at size 16 the half width 28.444
    // exceeds 22.53, so left is 5.914 and right is -5.914. Code that clamps to them must expect
    // left > right.
    const float halfW = (high.x - low.x) / 2, halfH = (high.y - low.y) / 2;
    EXPECT_NEAR(-45.06f / 2 + halfW, c.left, 1e-3);
    EXPECT_NEAR(45.06f / 2 - halfW, c.right, 1e-3);
    EXPECT_NEAR(-39.02f / 2 + halfH, c.bottom, 1e-3);
    EXPECT_NEAR(39.02f / 2 - halfH, c.top, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    MapScreens, ViewExtent,
    ::testing::Values(
        ExtentCase{1920, 1080, 5.5f, 9.77778f, 5.5f, -12.75222f, 12.75222f, -14.01f, 14.01f},
        ExtentCase{1920, 1080, 16.0f, 28.44444f, 16.0f, 5.91444f, -5.91444f, -3.51f, 3.51f},
        ExtentCase{1280, 720, 10.0f, 17.77778f, 10.0f, -4.75222f, 4.75222f, -9.51f, 9.51f},
        ExtentCase{1080, 1920, 8.0f, 4.5f, 8.0f, -18.03f, 18.03f, -11.51f, 11.51f}));

struct PointCase {
    bool orthographic;
    glm::vec3 screen;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const PointCase& c, std::ostream* out) {
    *out << (c.orthographic ? "orthographic " : "perspective ") << c.screen.x << "," << c.screen.y
         << "," << c.screen.z;
}

class RoundTrip : public RenderFixture, public ::testing::WithParamInterface<PointCase> {};

// The camera is moved and turned about three axes, so the way back must undo both position and
// rotation in the right order.
TEST_P(RoundTrip, WorldPointsMapBackToTheirScreenPoints) {
    runtime_.display().setSize(640, 480);
    Camera& cam = camera("Main", 3.0f);
    cam.setOrthographic(GetParam().orthographic);
    cam.placement().setPosition({1, 2, -5});
    cam.placement().setAngles({10, 20, 30});
    const glm::vec3 world = cam.screenToWorld(GetParam().screen);
    const glm::vec3 back = cam.worldToScreen(world);
    EXPECT_NEAR(back.x, GetParam().screen.x, 1e-2);
    EXPECT_NEAR(back.y, GetParam().screen.y, 1e-2);
    EXPECT_NEAR(back.z, GetParam().screen.z, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Points, RoundTrip,
    ::testing::Values(PointCase{true, {0, 0, 1}}, PointCase{true, {320, 240, 7}},
                      PointCase{true, {639, 17, 0.5f}}, PointCase{false, {0, 0, 1}},
                      PointCase{false, {320, 240, 7}}, PointCase{false, {639, 17, 30}}));

class CameraRays : public RenderFixture {};

// At 90 degrees the view's half height equals the distance, as tan 45 = 1, and the 400 by 200
// screen doubles that sideways.
TEST_F(CameraRays, PerspectiveRaysSpreadByTheFieldOfView) {
    runtime_.display().setSize(400, 200);
    Camera& cam = camera("Main");
    cam.setOrthographic(false);
    cam.setFieldOfView(90.0f);
    const Ray centre = cam.screenPointToRay({200, 100, 0});
    EXPECT_NEAR(centre.direction.z, 1.0f, 1e-5);
    EXPECT_NEAR(centre.origin.z, -10 + cam.near(), 1e-4);
    // Top edge: 45 degrees up; right edge: tan = aspect (2).
    const Ray top = cam.screenPointToRay({200, 200, 0});
    EXPECT_NEAR(top.direction.y, top.direction.z, 1e-5);
    const Ray right = cam.screenPointToRay({400, 100, 0});
    // A ratio is compared because it does not depend on the direction's length.
    EXPECT_NEAR(right.direction.x / right.direction.z, 2.0f, 1e-4);
}

TEST_F(CameraRays, OrthographicRaysRunParallelFromThePointOnTheNearPlane) {
    runtime_.display().setSize(200, 100);
    Camera& cam = camera("Main", 5.0f);
    // The top-right corner lies at y = 5, the orthographic size, and x = 5 * 200 / 100 = 10.
    const Ray ray = cam.screenPointToRay({200, 100, 0});
    EXPECT_NEAR(ray.origin.x, 10.0f, 1e-4);
    EXPECT_NEAR(ray.origin.y, 5.0f, 1e-4);
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-6);
    // Ten units along the ray x is still 10, so the ray does not spread.
    const glm::vec3 far = ray.getPoint(10.0f);
    EXPECT_NEAR(far.x, 10.0f, 1e-4);
}

TEST_F(CameraRays, ATargetTextureGivesThePixelSizeAndAspect) {
    Camera& cam = camera("Main");
    // The fixture's own display is 8 pixels wide; the target set next takes its place for size and
    // aspect.
    EXPECT_EQ(cam.widthPixels(), 8);
    cam.setTarget(RenderTarget::create(300, 100, 0));
    EXPECT_EQ(cam.widthPixels(), 300);
    EXPECT_EQ(cam.heightPixels(), 100);
    EXPECT_FLOAT_EQ(cam.aspect(), 3.0f);
    // An explicit aspect wins over the target's 300 / 100.
    cam.setAspect(1.5f);
    EXPECT_FLOAT_EQ(cam.aspect(), 1.5f);
}

// Which of three cameras is the main one, given their tag, enabled flag and
// their object's active flag.
struct MainCase {
    const char* name;
    bool tagged[3];
    bool enabled[3];
    bool active[3];
    int expected;  // -1: none
};

void PrintTo(const MainCase& c, std::ostream* out) {
    *out << c.name;
}

class MainCamera : public RenderFixture, public ::testing::WithParamInterface<MainCase> {};

TEST_P(MainCamera, IsTheFirstEnabledCameraOnAnActiveTaggedObject) {
    const MainCase& c = GetParam();
    Camera* cams[3];
    for (int i = 0; i < 3; ++i) {
        cams[i] = &camera("Cam" + std::to_string(i));
        if (c.tagged[i]) cams[i]->sceneObject().setTag(Camera::kMainCameraTag);
        cams[i]->setEnabled(c.enabled[i]);
        cams[i]->sceneObject().setActive(c.active[i]);
    }
    Camera* expected = c.expected < 0 ? nullptr : cams[c.expected];
    EXPECT_EQ(Camera::main(), expected);
}

// In the last case each camera fails for another reason: 0 is disabled, 1 sits on an inactive
// object and 2 is untagged. The names become test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Rule, MainCamera,
    ::testing::Values(
        MainCase{"FirstTagged", {true, true, false}, {true, true, true}, {true, true, true}, 0},
        MainCase{"OnlyUntagged", {false, false, false}, {true, true, true}, {true, true, true}, -1},
        MainCase{"SkipsDisabled", {true, true, true}, {false, true, true}, {true, true, true}, 1},
        MainCase{"SkipsInactive", {true, false, true}, {true, true, true}, {false, true, true}, 2},
        MainCase{
            "TaggedButAllOff", {true, true, false}, {false, true, true}, {true, false, true}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
