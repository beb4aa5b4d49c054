#include <gtest/gtest.h>

#include <random>

#include "RenderFixture.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/Rasterizer.h"

using namespace engine;

namespace {

// A busy scene: overlapping translucent sprites, some turned, some scaled.
class Bands : public RenderFixture {
protected:
    Bands() : RenderFixture(203, 157) {}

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
            if (i % 3 == 0) r.placement().setAngles({0, 0, turn(random)});
        }
    }
};

TEST_F(Bands, SharingTheImageOutAmongThreadsDrawsTheSamePicture) {
    buildScene();
    render().setRenderThreads(1);
    render().renderFrame();
    const Image single = render().screen().image();
    for (int threads : {2, 3, 8}) {
        render().setRenderThreads(threads);
        ASSERT_EQ(render().workers().threads(), threads);
        render().renderFrame();
        EXPECT_TRUE(render().screen().image().pixels == single.pixels) << threads << " threads";
    }
    // The picture is not just the background.
    int drawn = 0;
    for (int y = 0; y < 157; ++y)
        for (int x = 0; x < 203; ++x)
            drawn += screenPixel(x, y) != Rgba{26, 51, 77, 255};
    EXPECT_GT(drawn, 203 * 157 / 4);
}

TEST_F(Bands, WideAndNarrowBlendingDrawTheSamePicture) {
    buildScene();
    for (SpriteDrawable* r :
         {&sprite("tinted", flat({250, 120, 30, 200}, 7, 3), {0.3f, 0.2f, 0}, 3),
          &sprite("faint", flat({10, 250, 90, 9}, 11, 5), {-1, -0.5f, 0}, 2)})
        r->color = {0.9f, 0.4f, 0.7f, 0.8f};
    const bool wide = Rasterizer::setWideBlending(true);
    render().renderFrame();
    const Image first = render().screen().image();
    EXPECT_FALSE(Rasterizer::setWideBlending(false));
    render().renderFrame();
    const bool same = render().screen().image().pixels == first.pixels;
    Rasterizer::setWideBlending(true);
    EXPECT_TRUE(same) << (wide ? "eight-pixel blending differs" : "no wide blending here");
}

TEST(RasterizerRows, ABandClearsAndDrawsOnlyItsOwnRows) {
    auto image = Texture::create(4, 6);
    std::vector<float> depth(24, 0.5f);
    Rasterizer band(PixelTarget{image->pixelsForWriting().data(), 4, 6, depth.data()}, 2, 4);
    band.clear({1, 1, 1, 1});
    band.clearDepth();
    auto white = Texture::create(1, 1);
    white->setPixel(0, 0, {255, 0, 0, 255});
    band.drawSpriteRect({0, 0, 4, 6}, *white, {0, 0, 1, 1}, glm::vec4(1.0f));
    for (int y = 0; y < 6; ++y) {
        const bool inside = y >= 2 && y < 4;
        EXPECT_EQ(image->pixel(1, y)[0], inside ? 255 : 0) << y;
        EXPECT_EQ(image->pixel(1, y)[1], 0) << y;  // the sprite covered the clear
        EXPECT_FLOAT_EQ(depth[y * 4 + 1], inside ? 1.0f : 0.5f) << y;
    }
}

TEST(BandWorkersTest, EveryJobRunsOnceWhateverTheThreadCount) {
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
