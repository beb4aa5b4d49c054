// The reduced-resolution path: the camera draws into a borrowed image a
// share of its size, which is scaled up onto the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/RenderFixture.h"
#include "engine/scene/Log.h"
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

}  // namespace
