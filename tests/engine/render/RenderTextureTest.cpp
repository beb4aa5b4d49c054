/*
 * Checks off-screen render targets by reading pixels back: how the pool of temporaries recycles
 * them, how blits copy, scale or run a material, how reading and clearing pick their target, and
 * how camera hooks redirect or post-process a frame. The tests fill small textures and targets,
 * run the operation through Graphics, a camera or a whole renderFrame(), then compare stored
 * pixels. Stored rows run top down, while uv coordinates and readPixels rectangles count from the
 * bottom, so some expected positions are flipped. RenderTarget::setActive() is state shared by
 * readPixels and clear; null selects the screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/assets/Material.h"
#include "engine/render/CameraEffect.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"

using namespace engine;

namespace {

class RenderTargets : public RenderFixture {};

TEST_F(RenderTargets, TemporariesAreReusedBySizeAndDepthOnceReleased) {
    Ref<RenderTarget> a = RenderTarget::borrow(64, 32, 24);
    Ref<RenderTarget> b = RenderTarget::borrow(64, 32, 24);
    EXPECT_NE(a, b);  // the first is still in use
    EXPECT_EQ(render().temporariesInUse(), 2u);
    RenderTarget::giveBack(a);
    EXPECT_EQ(render().temporariesFree(), 1u);
    EXPECT_EQ(RenderTarget::borrow(64, 32, 24), a);
    Ref<RenderTarget> otherDepth = RenderTarget::borrow(64, 32, 0);
    Ref<RenderTarget> otherSize = RenderTarget::borrow(32, 64, 24);
    EXPECT_NE(otherDepth, a);
    EXPECT_NE(otherSize, a);
    EXPECT_EQ(otherSize->width(), 32);
    EXPECT_EQ(otherDepth->depthBits(), 0);
    // a went out again with the third borrow, so a, b, otherDepth and otherSize make four.
    // Dropping the handle that borrow returned did not give a back to the pool.
    EXPECT_EQ(render().temporariesInUse(), 4u);

    // A destroyed temporary drops out of the pool instead of being handed out.
    RenderTarget::giveBack(b);
    // b is destroyed after it was given back, while the pool counts it as free. The next borrow
    // must discard it and make a new target, since a is still in use, and that leaves nothing
    // free.
    destroyNow(*b);
    EXPECT_NE(RenderTarget::borrow(64, 32, 24), nullptr);
    EXPECT_EQ(render().temporariesFree(), 0u);
}

TEST_F(RenderTargets, FreeTemporariesNotAskedForAgainAreDestroyedAfterAWhile) {
    Ref<RenderTarget> kept = RenderTarget::borrow(16, 16, 0);
    Ref<RenderTarget> idle = RenderTarget::borrow(32, 32, 0);
    RenderTarget::giveBack(idle);
    // Runs exactly the lifetime in frames: the target must survive these and go on the next one,
    // which pins the limit to a single frame.
    for (long long i = 0; i < RenderSystem::kTemporaryLifetimeFrames; ++i)
        render().renderFrame();
    EXPECT_TRUE(idle);  // still within its lifetime
    render().renderFrame();
    // A Ref turns false once its object is destroyed; holding idle here does not keep the target
    // alive.
    EXPECT_FALSE(idle);
    EXPECT_TRUE(kept);  // in use: never dropped
    EXPECT_EQ(render().temporariesFree(), 0u);
    EXPECT_EQ(render().temporariesInUse(), 1u);
}

TEST_F(RenderTargets, TheBrushPaintsRedWhereAskedAndKeepsTheRest) {
    auto mask = RenderTarget::create(40, 20, 24);
    // Red starts at 0 and the other channels at distinct values, so a brush that touches more than
    // red shows up.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            mask->setPixel(x, y, {0, 50, 60, 255});
    auto brush = Material::create(ShaderLibrary::kPaintBrush);
    brush->setVector("_UV", {0.25f, 0.75f, 0, 0});
    // The radius counts in target heights: 0.2 of 20 rows is 4 px, although the target is 40 wide.
    brush->setFloat("_Radius", 0.2f);
    Graphics::blit(*mask, mask.get(), brush.get());

    // uv (0.25, 0.75) is pixel (10, 5) from the top-left.
    EXPECT_EQ(pixel(*mask, 10, 5), (Rgba{255, 50, 60, 255}));
    EXPECT_EQ(pixel(*mask, 9, 4), (Rgba{255, 50, 60, 255}));
    EXPECT_EQ(pixel(*mask, 30, 15), (Rgba{0, 50, 60, 255}));
    // Soft edge: between half the radius (2 px) and the radius (4 px) it fades.
    const int edge = pixel(*mask, 10, 8)[0];
    // (10, 8) lies 3 px below the centre, inside the fading band; (10, 10), at 5 px, lies outside
    // it.
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    EXPECT_EQ(pixel(*mask, 10, 10)[0], 0);

    // A second stroke elsewhere keeps the first.
    brush->setVector("_UV", {0.75f, 0.25f, 0, 0});
    Graphics::blit(*mask, mask.get(), brush.get());
    EXPECT_EQ(pixel(*mask, 10, 5)[0], 255);
    EXPECT_EQ(pixel(*mask, 30, 15)[0], 255);
}

TEST_F(RenderTargets, TheBrushOnItsOwnTargetMatchesThePixelProgramAndRaisesAlpha) {
    // Stamps near edges and corners of a non-square target, with and without a radius.
    const std::vector<std::pair<glm::vec4, float>> stamps{{{0.5f, 0.5f, 0, 0}, 0.2f},
                                                          {{0.02f, 0.97f, 0, 0}, 0.3f},
                                                          {{1.0f, 0.0f, 0, 0}, 0.1f},
                                                          {{0.7f, 0.4f, 0, 0}, -1.0f},
                                                          {{0.3f, 0.6f, 0, 0}, 0.05f}};
    // Odd, unequal sides put uv 0.5 in the middle of a pixel and expose a mix-up of width and
    // height.
    auto inPlace = RenderTarget::create(37, 23, 24);
    // Red ends at 36 * 5 = 180 and alpha at 22 * 3 = 66, so neither wraps and both start below the
    // 255 of a full stamp.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            inPlace->setPixel(x, y,
                              {static_cast<uint8_t>(x * 5), 9, 7, static_cast<uint8_t>(y * 3)});
    auto brush = Material::create(ShaderLibrary::kPaintBrush);
    // inPlace is not reset between stamps, so later ones also paint over the results of earlier
    // ones.
    for (const auto& [centre, radius] : stamps) {
        // The pixel program runs when the source is another texture.
        auto copy = Texture::create(inPlace->image());
        auto byProgram = RenderTarget::create(37, 23, 24);
        brush->setVector("_UV", centre);
        // A negative entry in the table means a radius of 0.
        if (radius < 0)
            brush->setFloat("_Radius", 0.0f);
        else
            brush->setFloat("_Radius", radius);
        Graphics::blit(*copy, byProgram.get(), brush.get());
        // Changes inPlace, so it has to come after the copy was taken; that way both routes start
        // from the same pixels.
        Graphics::blit(*inPlace, inPlace.get(), brush.get());
        EXPECT_EQ(inPlace->pixels(), byProgram->pixels()) << centre.x << "," << centre.y;
    }
    // The first stamp is centred on this pixel: 0.5 * 37 = 18.5 and 0.5 * 23 = 11.5. It started
    // with red 90, green 9 and alpha 33.
    EXPECT_EQ(pixel(*inPlace, 18, 11)[0], 255);
    EXPECT_EQ(pixel(*inPlace, 18, 11)[3], 255) << "a stamp raises alpha with red";
    EXPECT_EQ(pixel(*inPlace, 18, 11)[1], 9);
}

TEST_F(RenderTargets, ReadPixelsCopiesFromTheActiveTargetBottomUp) {
    Camera& cam = camera();
    auto target = RenderTarget::create(8, 8, 24);
    cam.setTarget(target);
    sprite("lower-left", flat({255, 0, 0, 255}), {-0.5f, -0.5f, 0}, 1.0f);
    cam.render();

    RenderTarget::setActive(target);
    auto copy = Texture::create(8, 8);
    // Row 1 from the bottom is stored as row 8 - 1 - 1 = 6, which is why the lower-left sprite is
    // found at (1, 6).
    Graphics::readPixels(*copy, {0, 0, 8, 8});
    EXPECT_EQ(pixel(*copy, 1, 6), (Rgba{255, 0, 0, 255}));  // rows stored top down
    EXPECT_EQ(pixel(*copy, 6, 1), (Rgba{0, 0, 0, 255}));

    // A part of the target to an offset; pixels outside stay as they were.
    auto part = Texture::create(4, 4);
    // A 4x4 block placed at (1, 1) in a 4x4 texture sticks out by one column and one row, so only
    // 3x3 of it lands. Stored row 1 is row 2 from the bottom, one above the offset, and therefore
    // holds source row 3.
    Graphics::readPixels(*part, {2, 2, 4, 4}, 1, 1);
    // Stored rows run top down: (x, row) holds source (x + 1, 5 - row) from the bottom.
    EXPECT_EQ(pixel(*part, 1, 1), (Rgba{255, 0, 0, 255}));  // source (2, 3)
    EXPECT_EQ(pixel(*part, 2, 2), (Rgba{255, 0, 0, 255}));  // source (3, 2)
    EXPECT_EQ(pixel(*part, 3, 0), (Rgba{0, 0, 0, 255}));    // source (4, 4)
    EXPECT_EQ(pixel(*part, 0, 0), (Rgba{0, 0, 0, 0}));      // left of the offset
    EXPECT_EQ(pixel(*part, 1, 3), (Rgba{0, 0, 0, 0}));      // below the offset

    // copy still holds red at (1, 6) from the first read, so finding zero there proves that the
    // screen's pixels replaced it.
    RenderTarget::setActive(nullptr);
    Graphics::readPixels(*copy, {0, 0, 8, 8});  // the screen, untouched by the camera
    EXPECT_EQ(pixel(*copy, 1, 6), (Rgba{0, 0, 0, 0}));
}

TEST_F(RenderTargets, ClearingWorksOnTheActiveTargetOrTheScreen) {
    auto target = RenderTarget::create(3, 3, 24);
    target->setPixel(1, 1, {1, 2, 3, 4});
    // One value per pixel, 3 * 3 = 9; index 4 is the middle one, (1, 1).
    target->depthBuffer().assign(9, 0.25f);
    RenderTarget::setActive(target);
    // The first flag selects depth and the second colour. Depth is reset to 1, and the colour
    // argument counts only when the second flag is set.
    Graphics::clear(false, true, {0, 0, 0, 0});
    EXPECT_EQ(pixel(*target, 1, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(target->depthBuffer()[4], 0.25f);  // colour only
    Graphics::clear(true, false, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(target->depthBuffer()[4], 1.0f);
    EXPECT_EQ(pixel(*target, 1, 1), (Rgba{0, 0, 0, 0}));

    RenderTarget::setActive(nullptr);
    Graphics::clear(true, true, {0, 1, 0, 1});
    EXPECT_EQ(screenPixel(5, 5), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*target, 1, 1), (Rgba{0, 0, 0, 0}));
}

// Every texel distinct, so a texel taken from the wrong place shows.
Ref<Texture> numbered(int w, int h) {
    auto texture = Texture::create(w, h);
    // x and y stay below 256 for the sizes used here, so the first two channels tell texels apart
    // even where the third wraps.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texture->setPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x * 7 + y * 13), 255});
    return texture;
}

TEST_F(RenderTargets, ScaledBlitsTakeTheNearestTexelAtEverySize) {
    struct Case {
        int sw, sh, w, h;
    };
    // Doubled (the half-resolution path), tripled, uneven, narrower and
    // wider at once, and down.
    for (const Case& c : {Case{20, 10, 40, 20}, Case{7, 5, 21, 15}, Case{28, 14, 40, 20},
                          Case{9, 30, 40, 20}, Case{60, 33, 40, 20}, Case{1, 1, 5, 3}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                     std::to_string(c.w) + "x" + std::to_string(c.h));
        auto source = numbered(c.sw, c.sh);
        auto target = RenderTarget::create(c.w, c.h, 0);
        Graphics::blit(*source, target.get());
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // The pixel centre picks the texel: going from 60 to 40 columns, x = 0 gives 0.75
                // and takes texel 0, x = 1 gives 2.25 and takes texel 2, so texel 1 is skipped.
                const int sx = std::min(c.sw - 1, int((x + 0.5) * c.sw / c.w));
                const int sy = std::min(c.sh - 1, int((y + 0.5) * c.sh / c.h));
                // Mismatches are counted, not asserted one by one, so a broken blit reports once
                // per size instead of up to 800 times.
                wrong += pixel(*target, x, y) != pixel(*source, sx, sy);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RenderTargets, BlitsScaleAndMixTheSecondTexture) {
    auto small = flat({10, 20, 30, 255}, 2, 2);
    small->setPixel(0, 0, {200, 0, 0, 255});  // top-left texel
    auto big = RenderTarget::create(8, 8, 0);
    Graphics::blit(*small, big.get());
    // Each source texel fills a 4x4 block, so columns 3 and 4 sit on either side of the seam.
    EXPECT_EQ(pixel(*big, 0, 0), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(pixel(*big, 3, 3), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(pixel(*big, 4, 3), (Rgba{10, 20, 30, 255}));

    auto full = Material::create(ShaderLibrary::kFullScreen);
    Graphics::blit(*small, big.get(), full.get());
    EXPECT_EQ(pixel(*big, 7, 7), (Rgba{10, 20, 30, 255}));
    // The alpha of _Tex2 sets its weight: at 255 it replaces the source, at 0 the source comes
    // through unchanged.
    full->setTexture("_Tex2", flat({0, 0, 255, 255}));
    Graphics::blit(*small, big.get(), full.get());
    EXPECT_EQ(pixel(*big, 7, 7), (Rgba{0, 0, 255, 255}));
    full->setTexture("_Tex2", flat({0, 0, 255, 0}));
    Graphics::blit(*small, big.get(), full.get());
    EXPECT_EQ(pixel(*big, 7, 7), (Rgba{10, 20, 30, 255}));

    Graphics::blit(*small, nullptr);  // no destination: the screen
    EXPECT_EQ(screenPixel(0, 0), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(screenPixel(7, 7), (Rgba{10, 20, 30, 255}));
}

// Renders its camera at a reduced size and scales the picture up to the
// screen, the way a resolution controller does.
class HalfResolution : public SwitchableComponent, public CameraEffect {
public:
    // The target is borrowed on the first call and then kept, but it is assigned on every call
    // because onPostRender takes it off the camera again.
    void onPreCull(Camera& camera) override {
        if (!target)
            target = RenderTarget::borrow(camera.widthPixels() / 2, camera.heightPixels() / 2, 24);
        camera.setTarget(target);
    }
    // Detaches the target so the camera has none once the frame ends, then scales the small
    // picture up to the screen.
    void onPostRender(Camera& camera) override {
        camera.setTarget(nullptr);
        Graphics::blit(*target, nullptr);
        ++posts;
    }
    Ref<RenderTarget> target;
    int posts = 0;
};

TEST_F(RenderTargets, CameraHooksRenderSmallAndBlitUp) {
    Camera& cam = camera();
    auto& effect = cam.sceneObject().addComponent<HalfResolution>();
    sprite("quarter", flat({0, 255, 0, 255}), {-0.5f, 0.5f, 0}, 1.0f);  // upper-left quarter
    render().renderFrame();
    EXPECT_EQ(effect.posts, 1);
    EXPECT_EQ(effect.target->width(), 4);
    EXPECT_EQ(pixel(*effect.target, 1, 1), (Rgba{0, 255, 0, 255}));
    // Doubling turns the 2x2 green quarter of the target into screen pixels 0 to 3, so column 4 is
    // the first to show background.
    EXPECT_EQ(screenPixel(0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(3, 3), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(screenPixel(4, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_FALSE(cam.target());

    effect.setEnabled(false);  // disabled effects are not called
    render().renderFrame();
    EXPECT_EQ(effect.posts, 1);
}

// Inverts the picture on its way to the target.
class Invert : public SwitchableComponent, public CameraEffect {
public:
    // Opting in makes the camera render to an intermediate target, which onRenderImage then
    // receives as its source.
    bool wantsRenderImage() const override { return true; }
    void onRenderImage(Camera&, RenderTarget& source, RenderTarget* destination) override {
        // A null destination means the screen.
        RenderTarget& out = destination ? *destination : RenderSystem::current().screen();
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                // Alpha is copied, not inverted; otherwise the opaque picture would turn
                // transparent.
                auto p = source.pixel(x, y);
                out.setPixel(x, y,
                             {uint8_t(255 - p[0]), uint8_t(255 - p[1]), uint8_t(255 - p[2]), p[3]});
            }
    }
};

TEST_F(RenderTargets, ImageStepsGetTheRenderedImageAndFillTheTarget) {
    Camera& cam = camera();
    cam.sceneObject().addComponent<Invert>();
    sprite("s", flat({255, 0, 0, 255}));
    render().renderFrame();
    EXPECT_EQ(screenPixel(2, 2), (Rgba{0, 255, 255, 255}));
    EXPECT_EQ(render().temporariesInUse(), 0u);  // the intermediate went back to the pool
}

}  // namespace
