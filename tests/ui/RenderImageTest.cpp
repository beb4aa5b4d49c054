#include <gtest/gtest.h>

#include <memory>

#include "UiPackageFixture.h"
#include "engine/assets/Sprite.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Group.h"
#include "engine/gui/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "ui/RenderImage.h"

namespace city {
namespace {

using engine::SceneObject;
using Pixel = engine::Texture::Pixel;

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kClear{0, 0, 0, 0};

// A render image over a 40 x 30 graph in a group on the stage, its camera
// seeing 30 pixels high at 100 pixels a unit, and sprite templates of 10 x 10
// pixels in front of it.
class RenderImages : public UiPackageFixture {
protected:
    RenderImages() {
        group_ = &make<engine::gui::Group>("box", {0, 0}, {100, 100});
        auto& graph = make<engine::gui::Graph>("holder", {5, 5}, {40.7f, 30.2f});
        group_->addChild(graph);
        stage().addChild(*group_);
        image_ = std::make_unique<RenderImage>(graph);
        camera_ = &SceneObject::create("render camera");
        auto& camera = camera_->addComponent<engine::Camera>();
        camera.setOrthographic(true);
        camera.setOrthographicSize(0.15f);
        camera.setAspect(40.0f / 30.0f);
        // The template leaves clearing to the render image (transparent black).
        camera.setClearFlags(engine::Camera::ClearFlags::Depth);
    }
    ~RenderImages() override { image_.reset(); }

    SceneObject& sprite(const char* name, Pixel colour, glm::vec3 at) {
        auto texture = engine::Texture::create(10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                texture->setPixel(x, y, colour);
        auto& object = SceneObject::create(name);
        object.placement().setPosition(at);
        object.addComponent<engine::SpriteDrawable>().sprite =
            engine::Sprite::create(texture, {0, 0, 10, 10}, {0.5f, 0.5f});
        return object;
    }
    Pixel at(int x, int y) const { return image_->renderTexture()->pixel(x, y); }

    engine::gui::Group* group_ = nullptr;
    std::unique_ptr<RenderImage> image_;
    SceneObject* camera_ = nullptr;
};

TEST_F(RenderImages, RenderTheirModelsIntoTheTextureTheImageShows) {
    EXPECT_EQ(image_->width(), 40);
    EXPECT_EQ(image_->height(), 30);
    image_->setUp(*camera_);
    EXPECT_EQ(image_->camera()->layerMask(), 1 << RenderImage::RENDER_LAYER);
    EXPECT_FALSE(image_->camera()->enabled()) << "it renders on demand only";
    ASSERT_NE(image_->renderTexture(), nullptr);
    EXPECT_EQ(image_->renderTexture()->depthBits(), 24);
    EXPECT_EQ(image_->image()->texture().get(), image_->renderTexture());
    EXPECT_EQ(image_->image()->parent(), group_);

    SceneObject& red = sprite("red", kRed, {0, 0, 5});
    ASSERT_NE(image_->addModelFrom(red, 0), nullptr);
    EXPECT_EQ(image_->modelAt(0)->parent(), image_->modelRoot());
    red.setActive(false);  // the template itself is not drawn
    runtime_.step(0.02);
    EXPECT_EQ(at(20, 15), kRed);
    EXPECT_EQ(at(2, 2), kClear);
    EXPECT_EQ(image_->root()->layer(), 0) << "back on the default layer between renders";

    // Every frame on stage renders again: a model in another slot shows next frame.
    SceneObject& green = sprite("green", kGreen, {0.1f, 0, 4});
    green.setActive(false);
    image_->addModelFrom(green, 3)->setActive(true);
    runtime_.step(0.02);
    EXPECT_EQ(at(30, 15), kGreen);
    image_->RemoveModelAt(3);
    EXPECT_EQ(image_->modelAt(3), nullptr);
    runtime_.step(0.02);
    EXPECT_EQ(at(30, 15), kClear);
}

TEST_F(RenderImages, OffStageTheyIdleAndKeepTheTextureUnlessToldNot) {
    image_->setUp(*camera_);
    sprite("red", kRed, {0, 0, 5});
    image_->addModelFrom(*SceneObject::find("red"), 0);
    engine::RenderTarget* first = image_->renderTexture();
    stage().removeChild(*group_);
    EXPECT_FALSE(camera_->isActive());
    EXPECT_EQ(image_->renderTexture(), first);
    stage().addChild(*group_);
    EXPECT_TRUE(camera_->isActive());
    EXPECT_EQ(image_->renderTexture(), first) << "the same texture again";
    EXPECT_EQ(at(20, 15), kRed);

    image_->setCacheTexture(false);
    stage().removeChild(*group_);
    EXPECT_EQ(image_->renderTexture(), nullptr);
    stage().addChild(*group_);
    ASSERT_NE(image_->renderTexture(), nullptr);
    EXPECT_EQ(at(20, 15), kRed);
}

TEST_F(RenderImages, ACameraMadeOffStageWaitsSwitchedOff) {
    stage().removeChild(*group_);
    image_->setUp(*camera_);
    EXPECT_FALSE(camera_->isActive());
    EXPECT_EQ(image_->renderTexture(), nullptr);
    EXPECT_EQ(image_->root()->layer(), RenderImage::HIDDEN_LAYER);
    stage().addChild(*group_);
    EXPECT_NE(image_->renderTexture(), nullptr);
}

TEST_F(RenderImages, DisposingDestroysModelsCameraAndImage) {
    image_->setUp(*camera_);
    engine::Ref<SceneObject> model(image_->addModelFrom(sprite("red", kRed, {0, 0, 5}), 5));
    engine::Ref<SceneObject> camera(camera_);
    engine::Ref<engine::gui::Image> image(image_->image());
    EXPECT_THROW(image_->addModelFrom(*model, 6), std::out_of_range);
    image_->Dispose();
    EXPECT_FALSE(model);
    EXPECT_FALSE(camera);
    EXPECT_FALSE(image);
}

}  // namespace
}  // namespace city
