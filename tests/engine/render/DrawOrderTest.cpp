/*
 * Renders small scenes and reads single pixels back to check what is drawn, in which order, and
 * where. Within one camera, drawables follow the material's draw order, then their own, then
 * distance from far to near, then scene order; cameras follow their own draw order, and overlays
 * come after them. The default camera here stands at z = -10, looks along +z and shows two units
 * in height, so an 8 by 8 screen has four pixels to a unit. Row 0 is the top of the image.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/assets/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"

using namespace engine;

namespace {

// Two full-screen sprites, red and green; the one drawn last shows.
struct OrderCase {
    const char* name;
    int redQueue, redOrder;
    float redZ;
    int greenQueue, greenOrder;
    float greenZ;
    bool greenCreatedFirst;
    bool greenOnTop;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawOrder : public RenderFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrder, FollowsQueueThenSortingOrderThenDistance) {
    const OrderCase& c = GetParam();
    camera();
    // Both sprites fill the view and are opaque, so whichever is drawn last hides the other
    // completely.
    auto make = [&](const char* name, Rgba colour, int queue, int order, float z) {
        SpriteDrawable& r = sprite(name, flat(colour), {0, 0, z});
        r.material()->setDrawOrder(queue);
        r.setDrawOrder(order);
    };
    // Creation order is scene order, the last thing that decides when all else is equal.
    if (c.greenCreatedFirst) make("green", {0, 255, 0, 255}, c.greenQueue, c.greenOrder, c.greenZ);
    make("red", {255, 0, 0, 255}, c.redQueue, c.redOrder, c.redZ);
    if (!c.greenCreatedFirst) make("green", {0, 255, 0, 255}, c.greenQueue, c.greenOrder, c.greenZ);
    render().renderFrame();
    const Rgba expected = c.greenOnTop ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {7, 7}})
        EXPECT_EQ(screenPixel(x, y), expected) << x << "," << y;
}

// In QueueBeatsDistance red is 5 units from the camera and green 15, yet green's 3050 puts it
// last. In FartherFirstEitherWay red at distance 14 is drawn before green at 11, although green
// was created first. In TiesKeepSceneOrder all values agree, so red, created second, shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrder,
    ::testing::Values(OrderCase{"HigherQueueLater", 3100, 0, 0, 3000, 9, 0, false, false},
                      OrderCase{"QueueBeatsDistance", 3000, 0, -5, 3050, 0, 5, false, true},
                      OrderCase{"SortingOrderWithinQueue", 3000, 2, 0, 3000, 1, 0, false, false},
                      OrderCase{"SortingOrderBeatsDistance", 3000, 0, -5, 3000, 1, 5, false, true},
                      OrderCase{"NearerLaterWithEqualOrder", 3000, 0, 1, 3000, 0, 4, false, false},
                      OrderCase{"FartherFirstEitherWay", 3000, 0, 4, 3000, 0, 1, true, true},
                      OrderCase{"TiesKeepSceneOrder", 3000, 0, 0, 3000, 0, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

class Drawing : public RenderFixture {};

TEST_F(Drawing, CullingMaskHidesLayersAndInactiveOrDisabledRenderersDrawNothing) {
    Camera& cam = camera();
    cam.setBackgroundColor({0, 0, 1, 1});
    SpriteDrawable& onEight = sprite("eight", flat({255, 0, 0, 255}));
    onEight.sceneObject().setLayer(8);
    // All layers but 8, so just the blue background is left; the mask set next is the exact
    // opposite.
    cam.setLayerMask(~(1 << 8));
    render().renderFrame();
    EXPECT_EQ(screenPixel(3, 3), (Rgba{0, 0, 255, 255}));

    cam.setLayerMask(1 << 8);
    render().renderFrame();
    EXPECT_EQ(screenPixel(3, 3), (Rgba{255, 0, 0, 255}));

    onEight.setEnabled(false);
    render().renderFrame();
    EXPECT_EQ(screenPixel(3, 3), (Rgba{0, 0, 255, 255}));
    // Switched on again so that the next frame tests the inactive object alone.
    onEight.setEnabled(true);
    onEight.sceneObject().setActive(false);
    render().renderFrame();
    EXPECT_EQ(screenPixel(3, 3), (Rgba{0, 0, 255, 255}));
}

TEST_F(Drawing, HalfTransparentSpritesBlendOverWhatIsBehind) {
    camera().setBackgroundColor({0, 0, 1, 1});
    sprite("white", flat({255, 255, 255, 128}));
    render().renderFrame();
    // 255 * 128/255 + 255 * 127/255 for blue; 128 for red and green.
    EXPECT_EQ(screenPixel(2, 5), (Rgba{128, 128, 255, 255}));
}

// The texel is multiplied by both colours: red 200 * 0.5 * 1 = 100, green 100 * 1 * 0.5 = 50, and
// blue stays 50.
TEST_F(Drawing, ColourAndMaterialColourTintTheSprite) {
    camera();
    SpriteDrawable& r = sprite("s", flat({200, 100, 50, 255}));
    r.color = {0.5f, 1.0f, 1.0f, 1.0f};
    r.material()->setColor({1.0f, 0.5f, 1.0f, 1.0f});
    render().renderFrame();
    EXPECT_EQ(screenPixel(1, 1), (Rgba{100, 50, 50, 255}));
}

TEST_F(Drawing, SpritesCoverTheirRectangleAroundThePivotAndFlip) {
    camera();
    // Left column red, right column green, 2x1 texels on the left half of the view.
    auto texture = Texture::create(2, 1);
    texture->setPixel(0, 0, {255, 0, 0, 255});
    texture->setPixel(1, 0, {0, 255, 0, 255});
    auto& object = SceneObject::create("half");
    auto& r = object.addComponent<SpriteDrawable>();
    r.sprite = Sprite::create(texture, {0, 0, 2, 1}, {1.0f, 0.5f});  // pivot on the right edge
    // A scale of 50 makes two texels one unit wide, so a texel is a hundredth of a unit. The
    // sprite fills columns 0 to 3, red in 0 and 1, green in 2 and 3.
    object.placement().setLocalScale({50, 200, 1});                  // 1 x 2 world units
    render().renderFrame();
    EXPECT_EQ(screenPixel(0, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(3, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(4, 4), (Rgba{0, 0, 0, 255}));  // right of the pivot: background
    // The flip swaps the texels inside the same rectangle; the sprite does not move to the other
    // side of its pivot.
    r.flipX = true;
    render().renderFrame();
    EXPECT_EQ(screenPixel(0, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(3, 4), (Rgba{255, 0, 0, 255}));
}

TEST_F(Drawing, RotatedHalfTransparentQuadsBlendOnceAlongTheirDiagonal) {
    runtime_.display().setSize(32, 32);
    camera();
    SpriteDrawable& r = sprite("diamond", flat({255, 255, 255, 128}), {0, 0, 0}, 1.2f);
    r.placement().setAngles({0, 0, 45});
    render().renderFrame();
    int covered = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const Rgba p = screenPixel(x, y);
            if (p[0] == 0) continue;
            ++covered;
            // A pixel blended twice, as two triangles sharing an edge could do, would hold (255 *
            // 128 + 128 * 127) / 255 = 192 instead.
            ASSERT_EQ(p[0], 128) << x << "," << y;
        }
    }
    // A 1.2-unit square turned 45 degrees at 16 pixels a unit: 369 pixels,
    // its tips 13.6 pixels from the centre and its sides' corners empty.
    EXPECT_NEAR(covered, 369, 12);
    EXPECT_EQ(screenPixel(16, 16)[0], 128);
    // Row 3 is 12.5 pixels above the centre, inside the tip at 13.6, and row 1 at 14.5 is beyond
    // it. Pixel (6, 6) would be covered by the unturned square, which reaches 9.6 pixels each way,
    // so it shows that the turn took effect.
    EXPECT_EQ(screenPixel(16, 3)[0], 128);
    EXPECT_EQ(screenPixel(16, 1)[0], 0);
    EXPECT_EQ(screenPixel(6, 6)[0], 0);
}

TEST_F(Drawing, PerspectiveCamerasShrinkDistantSprites) {
    runtime_.display().setSize(16, 16);
    Camera& cam = camera();
    cam.setOrthographic(false);
    cam.setFieldOfView(90.0f);
    // At 10 units the view is 20 units high: a 10-unit sprite covers the middle half.
    sprite("far", flat({255, 0, 0, 255}), {0, 0, 0}, 10.0f);
    // Sixteen pixels show 20 units, so the 10-unit sprite is 8 pixels wide and covers columns 4 to
    // 11. The checks at 3 and 12 sit just outside it.
    render().renderFrame();
    EXPECT_EQ(screenPixel(8, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(4, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(3, 8), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(screenPixel(12, 8), (Rgba{0, 0, 0, 255}));
    // Behind the camera: nothing.
    cam.placement().setPosition({0, 0, 10});
    render().renderFrame();
    EXPECT_EQ(screenPixel(8, 8), (Rgba{0, 0, 0, 255}));
}

TEST_F(Drawing, CamerasDrawInDepthOrderAndDepthOnlyClearsKeepTheImage) {
    Camera& back = camera("back");
    back.setDrawOrder(0);
    back.setLayerMask(1 << 0);
    Camera& front = camera("front");
    front.setDrawOrder(-1);  // drawn first, then covered by "back" unless it keeps the image
    front.setLayerMask(1 << 5);
    SpriteDrawable& small = sprite("small", flat({0, 255, 0, 255}), {0, 0, 0}, 1.0f);
    small.sceneObject().setLayer(5);
    sprite("big", flat({255, 0, 0, 255}));
    // "back" is drawn second and clears the whole image before its red sprite, so nothing of the
    // green one is left.
    render().renderFrame();
    EXPECT_EQ(screenPixel(4, 4), (Rgba{255, 0, 0, 255}));

    // Now "front" is drawn last and clears depth alone. Its one-unit sprite takes the middle four
    // pixels, and the red image stays around it.
    front.setDrawOrder(1);
    front.setClearFlags(Camera::ClearFlags::Depth);
    render().renderFrame();
    EXPECT_EQ(screenPixel(4, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(0, 0), (Rgba{255, 0, 0, 255}));
}

TEST_F(Drawing, DisabledCamerasRenderOnlyOnDemandIntoTheirTexture) {
    Camera& cam = camera();
    cam.setBackgroundColor({0, 0, 1, 1});
    auto target = RenderTarget::create(4, 4, 24);
    cam.setTarget(target);
    cam.setEnabled(false);
    sprite("s", flat({255, 0, 0, 255}));
    // A frame skips the disabled camera, so the target keeps its initial zeros until render() is
    // called on the camera directly.
    render().renderFrame();
    EXPECT_EQ(pixel(*target, 1, 1), (Rgba{0, 0, 0, 0}));
    cam.render();
    EXPECT_EQ(pixel(*target, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(1, 1), (Rgba{0, 0, 0, 255}));  // no camera draws on the screen
}

TEST_F(Drawing, TheRenderStageDrawsOnlyWhenEveryFrameIsAsked) {
    camera().setBackgroundColor({1, 1, 1, 1});
    // A step advances the runtime without drawing: the frame count stays 0 until drawing on each
    // step is switched on.
    runtime_.step();
    EXPECT_EQ(render().renderedFrames(), 0);
    render().setRenderEveryFrame(true);
    runtime_.stepFrames(2);
    EXPECT_EQ(render().renderedFrames(), 2);
    EXPECT_EQ(screenPixel(0, 0), (Rgba{255, 255, 255, 255}));
}

TEST_F(Drawing, OverlaysDrawAfterTheCamerasUntilRemoved) {
    camera();
    int calls = 0;
    // The callback holds a reference to the local counter, so it must be removed before this test
    // ends. The id returned is what removal needs.
    auto id = render().addOverlay([&](RenderTarget& screen) {
        ++calls;
        screen.setPixel(0, 0, {9, 9, 9, 9});
    });
    render().renderFrame();
    EXPECT_EQ(screenPixel(0, 0), (Rgba{9, 9, 9, 9}));
    render().removeOverlay(id);
    // The camera's clear wipes the overlay's pixel, and the count of one shows that the callback
    // did not run again.
    render().renderFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(screenPixel(0, 0), (Rgba{0, 0, 0, 255}));
}

}  // namespace

namespace {

TEST_F(Drawing, GeometryCrossingTheNearPlaneIsClippedNotMirrored) {
    runtime_.display().setSize(16, 16);
    Camera& cam = camera();
    cam.setOrthographic(false);
    cam.setFieldOfView(90.0f);
    // A floor one unit below the camera, from far behind it to far ahead.
    auto mesh = Mesh::create("floor");
    // The camera at z = -10 has corners 30 units behind it and 70 ahead. Projected without
    // clipping, the ones behind would divide by a negative depth and flip above the horizon, which
    // the check of row 2 would catch.
    mesh->vertices = {{-50, -1, -40}, {-50, -1, 60}, {50, -1, 60}, {50, -1, -40}};
    mesh->colors.assign(4, glm::vec4(1, 0, 0, 1));
    // Two triangles that share the diagonal from corner 0 to corner 2, each reaching across the
    // near plane.
    mesh->triangles = {0, 1, 2, 2, 3, 0};
    auto& object = SceneObject::create("floor");
    object.addComponent<MeshHolder>().mesh = mesh;
    object.addComponent<MeshDrawable>().setBaseMaterial(Material::create("Unlit/Color"));
    render().renderFrame();
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(screenPixel(x, 15), (Rgba{255, 0, 0, 255})) << x;  // below the horizon
        EXPECT_EQ(screenPixel(x, 2), (Rgba{0, 0, 0, 255})) << x;     // above it: sky
    }
}

TEST_F(Drawing, WithoutACameraOnTheScreenItShowsBlack) {
    // A leftover white pixel. The one camera draws into its own target and so never clears the
    // screen, yet the frame must still turn this pixel opaque black.
    render().screen().setPixel(1, 1, {255, 255, 255, 255});
    Camera& cam = camera();
    cam.setTarget(RenderTarget::create(2, 2, 0));
    render().renderFrame();
    EXPECT_EQ(screenPixel(1, 1), (Rgba{0, 0, 0, 255}));
}

}  // namespace
