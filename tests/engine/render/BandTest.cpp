/*
 * Draws the same scenes through different paths of the software renderer and demands byte-equal
 * images: one thread against several, and wide blending against narrow. Where a second path would
 * prove too little, the expected pixels are worked out here instead, by plain rules for row ranges
 * and by source-over in floating point. BandWorkers is also run by itself with counting jobs. The
 * wide blending switch is static on Rasterizer and so shared by the whole test program; the tests
 * that turn it off put it back on before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/Rasterizer.h"

using namespace engine;

namespace {

// A busy scene: overlapping translucent sprites, some turned, some scaled.
class Bands : public RenderFixture {
protected:
    // Neither side is a round number: 157 rows cannot be shared evenly among 2, 3 or 8 threads,
    // and 203 pixels leave a remainder of three after blocks of eight.
    Bands() : RenderFixture(203, 157) {}

    // The seed is fixed, so a failure can be repeated. A test builds the scene once and renders it
    // several times, so its comparisons do not rest on two builds drawing equal random values.
    void buildScene() {
        camera("Camera", 2.0f).setBackgroundColor({0.1f, 0.2f, 0.3f, 1.0f});
        std::mt19937 random(3);
        std::uniform_real_distribution<float> place(-2.5f, 2.5f), turn(0, 360), size(0.2f, 1.5f);
        std::uniform_int_distribution<int> channel(0, 255);
        for (int i = 0; i < 60; ++i) {
            auto texture = Texture::create(5, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    texture->setPixel(x, y,
                                      {uint8_t(channel(random)), uint8_t(channel(random)),
                                       uint8_t(channel(random)), uint8_t(channel(random))});
            SpriteDrawable& r = sprite("s" + std::to_string(i), texture,
                                       {place(random), place(random), 0}, size(random));
            // Twenty of the sixty sprites are turned (0, 3, up to 57). The angle is drawn from the
            // generator just for those, so changing this condition also changes the place and size
            // of later sprites.
            if (i % 3 == 0) r.placement().setAngles({0, 0, turn(random)});
        }
    }
};

TEST_F(Bands, SharingTheImageOutAmongThreadsDrawsTheSamePicture) {
    buildScene();
    render().setRenderThreads(1);
    render().renderFrame();
    // Taken before the thread count changes, because the following frames draw over the same
    // screen.
    const Image single = render().screen().image();
    for (int threads : {2, 3, 8}) {
        render().setRenderThreads(threads);
        // Without this check, a setting that had no effect would compare one-thread images with
        // each other and pass.
        ASSERT_EQ(render().workers().threads(), threads);
        render().renderFrame();
        EXPECT_TRUE(render().screen().image().pixels == single.pixels) << threads << " threads";
    }
    // The picture is not just the background.
    int drawn = 0;
    // The compared colour is the background in bytes: 0.1 * 255 = 25.5 gives 26, 0.2 gives 51 and
    // 0.3 gives 77. More than 31871 / 4 = 7967 pixels must differ from it, or equal images would
    // mean little.
    for (int y = 0; y < 157; ++y)
        for (int x = 0; x < 203; ++x)
            drawn += screenPixel(x, y) != Rgba{26, 51, 77, 255};
    EXPECT_GT(drawn, 203 * 157 / 4);
}

TEST_F(Bands, WideAndNarrowBlendingDrawTheSamePicture) {
    buildScene();
    // Two more sprites with odd texture widths, 7 and 11, and a tint that lowers alpha too: the
    // faint one's 9 becomes 9 * 0.8 = 7.2, close to nothing but not clear.
    for (SpriteDrawable* r :
         {&sprite("tinted", flat({250, 120, 30, 200}, 7, 3), {0.3f, 0.2f, 0}, 3),
          &sprite("faint", flat({10, 250, 90, 9}, 11, 5), {-1, -0.5f, 0}, 2)})
        r->color = {0.9f, 0.4f, 0.7f, 0.8f};
    // The result tells whether wide blending is really on. Where it is not available both frames
    // are drawn narrow, and the comparison holds trivially.
    const bool wide = Rasterizer::setWideBlending(true);
    render().renderFrame();
    const Image first = render().screen().image();
    EXPECT_FALSE(Rasterizer::setWideBlending(false));
    render().renderFrame();
    const bool same = render().screen().image().pixels == first.pixels;
    // Put back before the verdict is reported, since the switch outlives this test.
    Rasterizer::setWideBlending(true);
    EXPECT_TRUE(same) << (wide ? "eight-pixel blending differs" : "no wide blending here");
}

// Runs back to back with job counts above, at and below the thread count:
// every job of a run is done exactly once and before run() returns, also
// when helpers wake late and when a job throws.
TEST(BandWorkersTest, BackToBackRunsWithFewJobsAndAThrowingOne) {
    // One pool serves all the rounds, so a helper that wakes late from one run can meet the next
    // one already under way.
    BandWorkers workers(4);
    for (int round = 0; round < 3000; ++round) {
        // Cycles through 1 to 11 jobs for four threads: round 0 has one job, round 3 has four and
        // round 10 has eleven.
        const int jobs = 1 + round % 11;
        // Fresh counters for each round, starting at zero. They die at the end of the round, so a
        // job still running after run() returned would touch freed memory.
        std::vector<std::atomic<int>> seen(jobs);
        // Counting comes before the throw, so the failing job is counted as well. Job 2 exists
        // from three jobs up. Nothing here catches, so an exception leaving run() would fail the
        // test.
        workers.run(jobs, [&](int job) {
            seen[job].fetch_add(1);
            if (job == 2) throw std::runtime_error("band failed");
        });
        // Read straight after run() without any waiting: a job not yet done shows as 0, one handed
        // out twice as 2.
        for (int job = 0; job < jobs; ++job)
            ASSERT_EQ(seen[job].load(), 1) << "round " << round << ", job " << job;
    }
}

TEST(RasterizerRows, ABandClearsAndDrawsOnlyItsOwnRows) {
    auto image = Texture::create(4, 6);
    // One float for each of the 4 * 6 pixels, row after row. The start value 0.5 differs from the
    // 1.0 that clearing writes, so touched and untouched rows can be told apart.
    std::vector<float> depth(24, 0.5f);
    // The band is rows 2 and 3, the end being exclusive. The target holds bare pointers, so the
    // image and the depth vector must outlive the rasteriser.
    Rasterizer band(PixelTarget{image->pixelsForWriting().data(), 4, 6, depth.data()}, 2, 4);
    band.clear({1, 1, 1, 1});
    band.clearDepth();
    // Despite the variable's name the texel is opaque red. Green therefore drops from the clear's
    // 255 to 0 inside the band, which shows that the sprite was drawn after the clear.
    auto white = Texture::create(1, 1);
    white->setPixel(0, 0, {255, 0, 0, 255});
    // The rectangle spans all six rows, so it is the band that must keep rows 0, 1, 4 and 5
    // untouched.
    band.drawSpriteRect({0, 0, 4, 6}, *white, {0, 0, 1, 1}, glm::vec4(1.0f));
    for (int y = 0; y < 6; ++y) {
        const bool inside = y >= 2 && y < 4;
        EXPECT_EQ(image->pixel(1, y)[0], inside ? 255 : 0) << y;
        EXPECT_EQ(image->pixel(1, y)[1], 0) << y;  // the sprite covered the clear
        // Inside the band the depth is still the clear's 1.0 after the sprite, so drawing the
        // sprite must leave depth alone.
        EXPECT_FLOAT_EQ(depth[y * 4 + 1], inside ? 1.0f : 0.5f) << y;
    }
}

// Every pixel of the band's rows takes the colour, every other one keeps its
// own, whatever the width and rows.
TEST(RasterizerRows, AClearFillsExactlyItsRows) {
    // Rows run from rowBegin up to but not including rowEnd; a rowEnd of -1 means down to the
    // image's height.
    struct Case {
        int width, height, rowBegin, rowEnd;
    };
    // The edges of the rule: a single pixel with an open end, a first row, a last row, and {5, 4,
    // 2, 2}, an empty band that must change nothing.
    const Case cases[] = {{1, 1, 0, -1}, {3, 5, 1, 4},     {7, 9, 0, 1},
                          {17, 6, 5, 6}, {64, 33, 11, 30}, {5, 4, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", rows " << c.rowBegin
                                          << " to " << c.rowEnd);
        auto image = Texture::create(c.width, c.height);
        // Each pixel starts with its own coordinates as red and green, so a row shifted or
        // overwritten by mistake is seen.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image->setPixel(x, y, {uint8_t(x), uint8_t(y), 9, 200});
        // In bytes the colour is 51, 102, 153, 204. The alpha is stored as given: a clear replaces
        // the pixel and does not blend.
        Rasterizer(PixelTarget::of(*image), c.rowBegin, c.rowEnd).clear({0.2f, 0.4f, 0.6f, 0.8f});
        const int end = c.rowEnd < 0 ? c.height : c.rowEnd;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = y >= c.rowBegin && y < end;
                const Texture::Pixel want = inside ? Texture::Pixel{51, 102, 153, 204}
                                                   : Texture::Pixel{uint8_t(x), uint8_t(y), 9, 200};
                ASSERT_EQ(image->pixel(x, y), want) << x << ", " << y;
            }
    }
}

// Source over destination worked out in floating point, apart from the
// rasteriser's integer arithmetic: the tint scales each channel (rounded), a
// clear texel leaves the pixel, an opaque one replaces it.
Texture::Pixel expectedBlend(Texture::Pixel src, Texture::Pixel dst, Texture::Pixel tint) {
    // Takes a product of two byte values back to the byte range, rounded to nearest: 200 * 128 =
    // 25600, and 25600 / 255 = 100.4 gives 100.
    const auto scaled = [](double v) { return static_cast<int>(std::lround(v / 255.0)); };
    int s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = scaled(double(src[k]) * tint[k]);
    // The alpha that decides is the one after tinting: an opaque texel under a tint alpha of 153
    // has a = 153 and is mixed, not copied.
    const int a = s[3];
    if (a == 0) return dst;
    if (a == 255) return {uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), 255};
    Texture::Pixel out;
    // The tinted colour is already rounded when it is mixed, and a single rounding at the end
    // could differ by one. With s = 100, a = 128 and a destination of 50: (12800 + 6350) / 255 =
    // 75.1 gives 75.
    for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(scaled(double(s[k]) * a + double(dst[k]) * (255 - a)));
    // Alpha mixes towards 255 instead of towards s[3]: a = 128 over a destination alpha of 100
    // gives (32640 + 12700) / 255 = 177.8, so 178.
    out[3] = uint8_t(scaled(255.0 * a + double(dst[3]) * (255 - a)));
    return out;
}

// One row of random pixels whose alphas repeat `alphas` (random alphas when empty).
Ref<Texture> randomRow(int width, const std::vector<uint8_t>& alphas, std::mt19937& random) {
    std::uniform_int_distribution<int> channel(0, 255);
    auto row = Texture::create(width, 1);
    for (int x = 0; x < width; ++x) {
        // The empty list is handled first because the remainder below would otherwise divide by
        // zero.
        const uint8_t a = alphas.empty() ? uint8_t(channel(random)) : alphas[x % alphas.size()];
        row->setPixel(
            x, 0,
            {uint8_t(channel(random)), uint8_t(channel(random)), uint8_t(channel(random)), a});
    }
    return row;
}

// Rows of 1 to 9 texels cover the eight- and four-pixel blocks and every
// length of tail after them; each row holds one class of alpha (clear,
// opaque, faint, half, nearly opaque) or all of them mixed.
TEST(RasterizerBlend, EveryPixelOfShortRowsMatchesSourceOver) {
    const std::vector<std::vector<uint8_t>> alphaClasses = {
        {0}, {255}, {1}, {128}, {254}, {0, 255, 77, 1, 254, 128, 255, 0, 200}};
    // White leaves the alpha classes as they are. The second tint turns an alpha of 255 into 153
    // and 128 into 77, so even opaque texels must be mixed.
    const Texture::Pixel tints[] = {{255, 255, 255, 255}, {200, 128, 51, 153}};
    // The widest sprite covers pixels 3 to 11 of 16, which leaves three pixels before it and four
    // after it to show a block written too far.
    constexpr int kTargetWidth = 16, kLeft = 3;
    // The generator runs on from case to case, so adding or leaving out a case changes the pixels
    // of those after it.
    std::mt19937 random(11);
    const auto drawAndCheck = [&](int width, const std::vector<uint8_t>& alphas,
                                  const Texture::Pixel& tint) {
        auto sprite = randomRow(width, alphas, random);
        auto target = randomRow(kTargetWidth, {}, random);
        // The old pixels are kept because drawing overwrites them, and both the blend and the
        // uncovered pixels are judged against them.
        std::vector<Texture::Pixel> before;
        for (int x = 0; x < kTargetWidth; ++x)
            before.push_back(target->pixel(x, 0));
        // The rectangle is as wide as the sprite, so texel x - kLeft lands on pixel x. The tint
        // goes in as fractions of 255, which stand for the same byte values expectedBlend uses.
        Rasterizer(PixelTarget::of(*target))
            .drawSpriteRect({kLeft, 0, kLeft + width, 1}, *sprite, {0, 0, width, 1},
                            glm::vec4(tint[0], tint[1], tint[2], tint[3]) / 255.0f);
        for (int x = 0; x < kTargetWidth; ++x) {
            const bool covered = x >= kLeft && x < kLeft + width;
            const Texture::Pixel want =
                covered ? expectedBlend(sprite->pixel(x - kLeft, 0), before[x], tint) : before[x];
            const Texture::Pixel got = target->pixel(x, 0);
            EXPECT_EQ(Rgba({got[0], got[1], got[2], got[3]}),
                      Rgba({want[0], want[1], want[2], want[3]}))
                << "pixel " << x << (covered ? "" : " (not covered)");
        }
    };
    const bool wideAvailable = Rasterizer::setWideBlending(true);
    for (bool wide : {true, false}) {
        // Where wide blending is missing, this pass would just repeat the narrow one under a wrong
        // label.
        if (wide && !wideAvailable) continue;
        Rasterizer::setWideBlending(wide);
        for (int width = 1; width <= 9; ++width)
            for (const auto& alphas : alphaClasses)
                for (const Texture::Pixel& tint : tints) {
                    SCOPED_TRACE(::testing::Message()
                                 << "width " << width << ", first alpha " << int(alphas[0])
                                 << ", tint alpha " << int(tint[3])
                                 << (wide ? ", wide" : ", narrow"));
                    drawAndCheck(width, alphas, tint);
                }
    }
    Rasterizer::setWideBlending(true);
}

// A sprite drawn scaled picks one texel per pixel: eight at a time with wide
// blending, one by one without it. Both must give the same picture for every
// kind of scaling, flip, atlas rectangle, tint and band edge.
TEST(RasterizerScaledSprites, WideAndNarrowPickTheSameTexels) {
    // Both rectangles are pairs of corners, not a corner and a size, so a first corner beyond the
    // second means a flip.
    struct Case {
        const char* what;
        glm::vec4 rect;    // on the 64 x 40 target
        glm::vec4 texels;  // of the 48 x 30 texture
        int rowBegin, rowEnd;
    };
    // The texel step is the texel width over the pixel width: 48 texels on 9.6 pixels step by 5,
    // so eight neighbouring pixels reach across 35 texels. The clipped case starts 13.4 pixels
    // left of the target, so drawing must begin 13.4 * 48 / 83.6 = 7.7 texels into the texture.
    const Case cases[] = {
        {"magnified about 3x", {1.3f, 0.7f, 61.0f, 39.2f}, {0, 0, 20, 13}, 0, 40},
        {"a little magnified", {0.2f, 1.0f, 50.6f, 33.0f}, {0, 0, 48, 30}, 0, 40},
        {"a little minified", {0.6f, 2.0f, 45.6f, 30.0f}, {0, 0, 48, 30}, 0, 40},
        {"minified 1.6x", {2.0f, 2.0f, 32.0f, 20.75f}, {0, 0, 48, 30}, 0, 40},
        {"minified 5x, wider than eight texels apart", {3, 3, 12.6f, 9}, {0, 0, 48, 30}, 0, 40},
        {"flipped both ways", {60.5f, 37.0f, 4.0f, 1.5f}, {0, 0, 48, 30}, 0, 40},
        {"flipped texels", {0, 0, 64, 40}, {44, 28, 9, 3}, 0, 40},
        {"atlas rectangle at the right edge", {5, 5, 58, 35}, {37, 10, 48, 21}, 0, 40},
        {"atlas rectangle in the last corner", {5, 5, 58, 35}, {37, 20, 48, 30}, 0, 40},
        {"atlas rectangle narrower than eight", {4, 2, 60, 38}, {40, 1, 45, 29}, 0, 40},
        {"clipped by the target", {-13.4f, -7.0f, 70.2f, 51.0f}, {0, 0, 48, 30}, 0, 40},
        {"cut by a band", {1.0f, 1.0f, 63.0f, 39.0f}, {3, 2, 41, 27}, 13, 29},
        {"one row of a band", {1.0f, 1.0f, 63.0f, 39.0f}, {3, 2, 41, 27}, 17, 18},
    };
    const glm::vec4 tints[] = {glm::vec4(1.0f), {0.9f, 0.4f, 0.7f, 0.6f}};
    std::mt19937 random(23);
    // Mostly opaque texels with clear and translucent ones among them.
    const auto texels = [&](int w, int h) {
        // One long row is folded into w by h texels. The nine alphas do not divide 48, so the
        // pattern shifts from row to row: row 1 starts at texel 48, whose alpha is entry 3, the
        // 17.
        auto row = randomRow(w * h, {0, 255, 255, 17, 255, 128, 255, 255, 255}, random);
        auto texture = Texture::create(w, h);
        for (int i = 0; i < w * h; ++i)
            texture->setPixel(i % w, i / w, row->pixel(i, 0));
        return texture;
    };
    const auto sprite = texels(48, 30);
    const auto tiny = texels(5, 3);  // narrower than one block of eight
    // The generator is seeded anew in each call, so all draws start from equal pixels and a fresh
    // background can later stand for the untouched one.
    const auto background = [] {
        std::mt19937 fixed(7);
        return randomRow(64 * 40, {}, fixed);
    };
    const auto draw = [&](const Texture& from, const Case& c, glm::vec4 texelRect, glm::vec4 tint,
                          bool wide) {
        // Each draw sets the switch itself, since the two draws in one comparison may be evaluated
        // in either order.
        Rasterizer::setWideBlending(wide);
        auto target = background();
        // The background is a single row of 2560 pixels, read here as 64 by 40. There is no depth
        // buffer.
        Rasterizer(PixelTarget{target->pixelsForWriting().data(), 64, 40, nullptr}, c.rowBegin,
                   c.rowEnd)
            .drawSpriteRect(c.rect, from, texelRect, tint);
        return target->pixels();
    };
    if (!Rasterizer::setWideBlending(true)) GTEST_SKIP() << "no wide blending here";
    for (const Case& c : cases)
        for (const glm::vec4& tint : tints) {
            SCOPED_TRACE(::testing::Message() << c.what << ", tint alpha " << tint.a);
            const auto narrow = draw(*sprite, c, c.texels, tint, false);
            EXPECT_TRUE(draw(*sprite, c, c.texels, tint, true) == narrow);
            // Two empty results would also be equal, so the narrow picture must differ from the
            // plain background.
            EXPECT_FALSE(narrow == background()->pixels()) << "nothing was drawn";
            EXPECT_TRUE(draw(*tiny, c, {0, 0, 5, 3}, tint, true) ==
                        draw(*tiny, c, {0, 0, 5, 3}, tint, false))
                << "a texture of 5 x 3";
        }
    Rasterizer::setWideBlending(true);
}

TEST(BandWorkersTest, EveryJobRunsOnceWhateverTheThreadCount) {
    // One thread, fewer threads than jobs, and a job count of 37 that neither 2 nor 5 divides.
    // Three rounds on one pool show that it can be used again.
    for (int threads : {1, 2, 5}) {
        BandWorkers workers(threads);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::atomic<int>> runs(37);
            workers.run(37, [&](int job) { runs[job].fetch_add(1); });
            for (int job = 0; job < 37; ++job)
                ASSERT_EQ(runs[job].load(), 1) << threads << " threads, job " << job;
        }
    }
}

}  // namespace
