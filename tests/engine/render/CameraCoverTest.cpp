#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/RenderTarget.h"

using namespace engine;

namespace {

// The screen is 8 x 8; the camera draws into a 20 x 10 image of its own.
class CameraCover : public RenderFixture {};

TEST_F(CameraCover, IsJudgedOnTheImageTheCameraDrawsInto) {
    Camera& cam = camera("Camera", 1.0f);
    cam.setBackgroundColor({0, 0, 1, 1});
    Ref<RenderTarget> image = RenderTarget::create(20, 10, 24, "Target");
    // What the image held before, which the clear must replace.
    for (uint8_t& byte : image->pixelsForWriting())
        byte = 77;
    cam.setTarget(image);
    // Two units wide and high, left of the centre: the image's left half, all
    // of its height; on an 8 x 8 image it would hide everything.
    sprite("cover", flat({255, 0, 0, 255}, 4, 4), {-1, 0, 0}, 2.0f);
    render().renderFrame();
    EXPECT_EQ(pixel(*image, 2, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*image, 15, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*image, 19, 0), (Rgba{0, 0, 255, 255}));
}

TEST_F(CameraCover, ASpriteTintedSeeThroughLetsTheClearShow) {
    camera("Camera", 1.0f).setBackgroundColor({0, 0, 1, 1});
    render().renderFrame();
    SpriteDrawable& cover = sprite("cover", flat({255, 0, 0, 255}, 4, 4), {0, 0, 0}, 2.0f);
    cover.color = {1, 1, 1, 0.5f};
    // Stale screen content the clear must still replace under the half-see-through cover.
    for (uint8_t& byte : render().screen().pixelsForWriting())
        byte = 200;
    render().renderFrame();
    EXPECT_EQ(screenPixel(4, 4), (Rgba{128, 0, 127, 255}));
}

}  // namespace
