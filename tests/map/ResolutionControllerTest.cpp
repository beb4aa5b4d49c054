// The reduced-resolution path: the camera draws into a borrowed image a
// share of its size, which is scaled up onto the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/render/CameraEffect.h"
#include "engine/render/Graphics.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/Log.h"
#include "engine/scene/SwitchableComponent.h"
#include "map/CameraResolutionController.h"

namespace {

using city::CameraResolutionController;

const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlack{0, 0, 0, 255};

// A 40 x 20 screen showing 4 x 2 units; a green square covers its left half.
class ResolutionControllerTest : public RenderFixture {
protected:
    ResolutionControllerTest() : RenderFixture(40, 20) {
        engine::log::setConsole(false);
        camera_ = &camera();
        sprite("left", flat(kGreen), {-1.0f, 0.0f, 0.0f}, 2.0f);
        controller_ = &camera_->sceneObject().addComponent<CameraResolutionController>();
    }

    static int warnings(const engine::log::CaptureSink& log) {
        int count = 0;
        for (const std::string& text : log.texts())
            count += text.find("is outside (0, 2]") != std::string::npos;
        return count;
    }

    engine::Camera* camera_ = nullptr;
    CameraResolutionController* controller_ = nullptr;
};

TEST_F(ResolutionControllerTest, TheCameraDrawsSmallAndTheScreenShowsItScaledUp) {
    struct Case {
        float factor;
        int width, height;  // 0: no reduced image
    };
    for (const Case& c :
         {Case{0.7f, 28, 14}, Case{0.5f, 20, 10}, Case{1.0f, 0, 0}, Case{0.26f, 10, 5}}) {
        SCOPED_TRACE(c.factor);
        controller_->m_RTScaleFactor = c.factor;
        render().renderFrame();
        EXPECT_FLOAT_EQ(controller_->m_CurRTScaleFactor, c.factor);
        EXPECT_FALSE(camera_->target()) << "back on the screen after drawing";
        EXPECT_EQ(render().temporariesInUse(), c.width ? 1u : 0u) << "the previous one went back";
        if (c.width) {
            const engine::Ref<engine::RenderTarget> small = controller_->targetRenderTexutre;
            ASSERT_TRUE(small);
            EXPECT_EQ(small->width(), c.width);
            EXPECT_EQ(small->height(), c.height);
            EXPECT_EQ(small->depthBits(), 24);
            EXPECT_EQ(controller_->m_renderTargetWidth, c.width);
            EXPECT_EQ(pixel(*small, 1, c.height / 2), kGreen);
            EXPECT_EQ(pixel(*small, c.width - 2, c.height / 2), kBlack);
        } else {
            EXPECT_FALSE(controller_->targetRenderTexutre);
        }
        EXPECT_EQ(screenPixel(2, 10), kGreen);
        EXPECT_EQ(screenPixel(17, 3), kGreen);
        EXPECT_EQ(screenPixel(23, 10), kBlack);
        EXPECT_EQ(screenPixel(38, 17), kBlack);
    }
}

TEST_F(ResolutionControllerTest, AFactorOutsideTheRangeDrawsAtFullSize) {
    for (float factor : {-0.5f, 0.0f, 50.0f, 1e9f, std::nanf("")}) {
        SCOPED_TRACE(factor);
        engine::log::ScopedCapture log;
        controller_->m_RTScaleFactor = factor;
        render().renderFrame();
        EXPECT_FALSE(controller_->targetRenderTexutre);
        EXPECT_EQ(render().temporariesInUse(), 0u);
        EXPECT_EQ(screenPixel(2, 10), kGreen);
        EXPECT_EQ(screenPixel(38, 10), kBlack);
        EXPECT_EQ(warnings(*log), 1);
        render().renderFrame();
        EXPECT_EQ(warnings(*log), 1) << "told once per change";
    }
}

TEST_F(ResolutionControllerTest, TheImageGoesBackWhenTheControllerIsDestroyed) {
    controller_->m_RTScaleFactor = 0.5f;
    render().renderFrame();
    EXPECT_EQ(render().temporariesInUse(), 1u);
    engine::destroyNow(*controller_);
    EXPECT_EQ(render().temporariesInUse(), 0u);
    render().renderFrame();
    EXPECT_EQ(screenPixel(2, 10), kGreen);
}

// Another effect on the camera that wants the drawn image first and copies it on.
class CopyStep : public engine::SwitchableComponent, public engine::CameraEffect {
public:
    bool wantsRenderImage() const override { return true; }
    void onRenderImage(engine::Camera&, engine::RenderTarget& source,
                       engine::RenderTarget* destination) override {
        engine::Graphics::blit(source, destination);
    }
    unsigned frameHooks() const override { return 0; }
};

// A 203 x 150 screen filled by a picture of random texels, so that every
// row and column of the reduced image differs from its neighbours.
class ResolutionBandsTest : public RenderFixture {
protected:
    ResolutionBandsTest() : RenderFixture(203, 150) {
        engine::log::setConsole(false);
        camera_ = &camera("Camera", 1.0f);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> channel(0, 255);
        auto texture = engine::Texture::create(61, 45);
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 61; ++x)
                texture->setPixel(x, y,
                                  {uint8_t(channel(random)), uint8_t(channel(random)),
                                   uint8_t(channel(random)), 255});
        sprite("picture", texture, {0, 0, 0}, 2.8f);
        controller_ = &camera_->sceneObject().addComponent<CameraResolutionController>();
    }

    // The screen as a plain scaled copy of the reduced image shows it.
    bool screenIsTheScaledImage() {
        const engine::Ref<engine::RenderTarget> small = controller_->targetRenderTexutre;
        if (!small) return false;
        auto expected = engine::RenderTarget::create(203, 150, 0);
        engine::Graphics::blit(*small, expected.get());
        return expected->pixels() == render().screen().pixels();
    }

    engine::Camera* camera_ = nullptr;
    CameraResolutionController* controller_ = nullptr;
};

// Each band of the reduced image goes to the screen as soon as it is drawn:
// whatever the band count, the screen ends up as one scaled copy of it.
TEST_F(ResolutionBandsTest, TheScreenIsTheScaledImageWhateverTheBands) {
    struct Case {
        int threads;
        float factor;
        bool copyStep;  // another effect takes the image first
    };
    const Case cases[] = {{1, 0.5f, false}, {3, 0.5f, false},  {8, 0.5f, false},  {1, 0.7f, false},
                          {5, 0.7f, false}, {2, 0.26f, false}, {8, 0.93f, false}, {13, 1.6f, false},
                          {3, 0.5f, true},  {1, 0.7f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, factor " << c.factor
                                          << (c.copyStep ? ", with an image step" : ""));
        render().setRenderThreads(c.threads);
        controller_->m_RTScaleFactor = c.factor;
        CopyStep* step = c.copyStep ? &camera_->sceneObject().addComponent<CopyStep>() : nullptr;
        // A colour the picture never leaves behind: rows nobody copied keep it.
        engine::Rasterizer(engine::PixelTarget::of(render().screen())).clear({1, 0, 1, 0});
        render().renderFrame();
        EXPECT_TRUE(screenIsTheScaledImage());
        if (step) engine::destroyNow(*step);
    }
}

}  // namespace
