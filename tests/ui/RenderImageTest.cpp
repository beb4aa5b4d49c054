/*
 * Draws scene models with a camera of their own into a texture and shows that texture as an image
 * among the GUI elements. The tests give a RenderImage a holder graph, hand it a camera with
 * setUp, add models to numbered slots and then read single pixels back. Whether the group is on
 * the stage decides if the camera is active and if a texture exists. A background can be copied
 * from one or two GUI images lying under the holder, with UV rects computed so that the copy lines
 * up with the originals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "UiPackageFixture.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Sprite.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Group.h"
#include "engine/gui/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"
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
        // The fractions are deliberate: the render image drops them, so 40.7 x 30.2 becomes a
        // texture of 40 x 30.
        auto& graph = make<engine::gui::Graph>("holder", {5, 5}, {40.7f, 30.2f});
        group_->addChild(graph);
        stage().addChild(*group_);
        image_ = std::make_unique<RenderImage>(graph);
        camera_ = &SceneObject::create("render camera");
        auto& camera = camera_->addComponent<engine::Camera>();
        camera.setOrthographic(true);
        // The orthographic size is half the visible height: 30 pixels at 100 a unit are 0.3 units,
        // half of which is 0.15.
        camera.setOrthographicSize(0.15f);
        camera.setAspect(40.0f / 30.0f);
        // The template leaves clearing to the render image (transparent black).
        camera.setClearFlags(engine::Camera::ClearFlags::Depth);
    }
    // The render image goes first, while the inherited stage and runtime still exist.
    ~RenderImages() override { image_.reset(); }

    // Builds a one-colour square whose pivot is its centre. At (0, 0) it covers x 15 to 24 and y
    // 10 to 19 of the 40 x 30 texture; moving it by 0.1 units shifts it by 10 pixels.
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
    // Needs a render texture, so call it only after setUp and while the image is on stage or keeps
    // its texture.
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
    // The slot gets an object of its own, not the template: switching the template off below
    // leaves the model visible.
    ASSERT_NE(image_->addModelFrom(red, 0), nullptr);
    EXPECT_EQ(image_->modelAt(0)->parent(), image_->modelRoot());
    red.setActive(false);  // the template itself is not drawn
    runtime_.step(0.02);
    EXPECT_EQ(at(20, 15), kRed);
    // Outside the sprite the texture must be transparent, so the GUI behind the image shows
    // through.
    EXPECT_EQ(at(2, 2), kClear);
    EXPECT_EQ(image_->root()->layer(), 0) << "back on the default layer between renders";

    // Every frame on stage renders again: a model in another slot shows next frame.
    SceneObject& green = sprite("green", kGreen, {0.1f, 0, 4});
    green.setActive(false);
    // The template is already inactive here, unlike the red one when it was added, so the model
    // has to be switched on by hand.
    image_->addModelFrom(green, 3)->setActive(true);
    runtime_.step(0.02);
    // Green is shifted 10 pixels to the right, to x 25 to 34, and so does not overlap red.
    EXPECT_EQ(at(30, 15), kGreen);
    image_->RemoveModelAt(3);
    EXPECT_EQ(image_->modelAt(3), nullptr);
    runtime_.step(0.02);
    // The pixel turns clear again because the texture is cleared before each render; otherwise the
    // removed model would leave its picture behind.
    EXPECT_EQ(at(30, 15), kClear);
}

TEST_F(RenderImages, OffStageTheyIdleAndKeepTheTextureUnlessToldNot) {
    image_->setUp(*camera_);
    sprite("red", kRed, {0, 0, 5});
    image_->addModelFrom(*SceneObject::find("red"), 0);
    engine::RenderTarget* first = image_->renderTexture();
    // Removing the parent group is enough; the render image need not be removed itself.
    stage().removeChild(*group_);
    EXPECT_FALSE(camera_->isActive());
    EXPECT_EQ(image_->renderTexture(), first);
    stage().addChild(*group_);
    EXPECT_TRUE(camera_->isActive());
    EXPECT_EQ(image_->renderTexture(), first) << "the same texture again";
    // No frame has been stepped in this test, so the picture does not depend on the runtime's next
    // step.
    EXPECT_EQ(at(20, 15), kRed);

    // From here on the texture is given up when leaving the stage and made anew on return.
    image_->setCacheTexture(false);
    stage().removeChild(*group_);
    EXPECT_EQ(image_->renderTexture(), nullptr);
    stage().addChild(*group_);
    ASSERT_NE(image_->renderTexture(), nullptr);
    // The new texture already holds the model without a step, so coming back on stage must itself
    // render.
    EXPECT_EQ(at(20, 15), kRed);
}

TEST_F(RenderImages, ACameraMadeOffStageWaitsSwitchedOff) {
    stage().removeChild(*group_);
    // Off stage, setUp accepts the camera but switches its object off, makes no texture and puts
    // the root on the hidden layer. Adding the group to the stage then creates the texture without
    // a second setUp.
    image_->setUp(*camera_);
    EXPECT_FALSE(camera_->isActive());
    EXPECT_EQ(image_->renderTexture(), nullptr);
    EXPECT_EQ(image_->root()->layer(), RenderImage::HIDDEN_LAYER);
    stage().addChild(*group_);
    EXPECT_NE(image_->renderTexture(), nullptr);
}

TEST_F(RenderImages, DisposingDestroysModelsCameraAndImage) {
    image_->setUp(*camera_);
    // A Ref turns false once its object is destroyed, so these three can be tested after Dispose,
    // when raw pointers such as camera_ would dangle.
    engine::Ref<SceneObject> model(image_->addModelFrom(sprite("red", kRed, {0, 0, 5}), 5));
    engine::Ref<SceneObject> camera(camera_);
    engine::Ref<engine::gui::Image> image(image_->image());
    // Slot 5 was accepted above and 6 is refused, so 5 is the highest slot.
    EXPECT_THROW(image_->addModelFrom(*model, 6), std::out_of_range);
    image_->Dispose();
    EXPECT_FALSE(model);
    // The camera passed to setUp belongs to the render image from then on and is destroyed with
    // it.
    EXPECT_FALSE(camera);
    EXPECT_FALSE(image);
}

struct UvCase {
    const char* what;
    // Rects are x, y, width, height. This one is in image pixels with y running down from the top,
    // and may reach beyond the image.
    glm::vec4 local;
    glm::vec2 imageSize;
    // The part of the texture the image uses, in UV units with y running up.
    glm::vec4 uvRect;
    // Size in texels of that part, not of the whole atlas texture.
    glm::vec2 textureSize;
    // The stretched centre of a nine-slice image, in texels of the part; empty when the image is
    // scaled as a whole.
    std::optional<glm::vec4> grid;
    glm::vec4 expected;
};

TEST(RenderImageUvRects, MapTheLocalRectOntoTheTexture) {
    constexpr float third = 1.0f / 3.0f;
    // Without a grid, positions scale linearly. The clipped rect ends at (40, 20) on a 100 x 50
    // image, so u runs from 0 to 0.4 and v from 1 - 20/50 = 0.6 to 1. With a grid, borders keep
    // their texel size and only the centre stretches: on the 60 x 60 image, 10 centre texels cover
    // 40 pixels, so x = 20 lies a quarter into the centre, at texel 12.5 of 30, which is 5/12.
    const UvCase cases[] = {
        {"all of it", {0, 0, 100, 50}, {100, 50}, {0, 0, 1, 1}, {100, 50}, {}, {0, 0, 1, 1}},
        // y runs down on the image and up in the texture
        {"top-left quarter",
         {0, 0, 50, 25},
         {100, 50},
         {0, 0, 1, 1},
         {100, 50},
         {},
         {0, 0.5f, 0.5f, 0.5f}},
        {"middle of an atlas part",
         {25, 0, 50, 50},
         {100, 50},
         {0.25f, 0.5f, 0.5f, 0.25f},
         {50, 25},
         {},
         {0.375f, 0.5f, 0.25f, 0.25f}},
        {"clipped to the image",
         {-20, -10, 60, 30},
         {100, 50},
         {0, 0, 1, 1},
         {100, 50},
         {},
         {0, 0.6f, 0.4f, 0.4f}},
        {"wholly beside it",
         {200, 0, 10, 10},
         {100, 50},
         {0, 0, 1, 1},
         {100, 50},
         {},
         {1, 0.8f, 0, 0.2f}},
        {"the stretched centre of a grid",
         {10, 10, 40, 40},
         {60, 60},
         {0, 0, 1, 1},
         {30, 30},
         glm::vec4{10, 10, 10, 10},
         {third, third, third, third}},
        {"inside the stretched centre",
         {20, 30, 10, 10},
         {60, 60},
         {0, 0, 1, 1},
         {30, 30},
         glm::vec4{10, 10, 10, 10},
         {5.0f / 12, 5.0f / 12, 1.0f / 12, 1.0f / 12}},
        {"an uneven grid",
         {15, 20, 10, 5},
         {60, 50},
         {0, 0, 1, 1},
         {40, 30},
         glm::vec4{5, 10, 20, 5},
         {0.25f, 0.5f + 0.4f / 6, 0.125f, 0.4f / 6}},
        {"a grid on an atlas part",
         {10, 10, 40, 40},
         {60, 60},
         {0.5f, 0, 0.5f, 0.5f},
         {30, 30},
         glm::vec4{10, 10, 10, 10},
         {0.5f + third / 2, third / 2, third / 2, third / 2}},
    };
    for (const UvCase& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec4 r =
            RenderImage::imageUVRect(c.local, c.imageSize, c.uvRect, c.textureSize, c.grid);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], c.expected[i], 1e-5f) << "component " << i;
    }
}

// Texel (x, y) of the background reads (3x, 4y, 200).
Pixel backgroundTexel(int x, int y) {
    // Each texel of the 80 x 60 picture gets its own colour, so a shift by a single texel is
    // noticed. The largest values, 3 * 79 = 237 and 4 * 59 = 236, still fit a byte.
    return {static_cast<uint8_t>(3 * x), static_cast<uint8_t>(4 * y), 200, 255};
}

TEST_F(RenderImages, DrawTheirModelsOverThePartOfTheBackgroundUnderThem) {
    image_->setUp(*camera_);
    auto texture = engine::Texture::create(80, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            texture->setPixel(x, y, backgroundTexel(x, y));
    auto& picture = make<engine::gui::Image>("picture", {0, 0}, {80, 60});
    picture.setTexture(texture);
    // Index 0 puts the picture beneath the group that holds the render image.
    stage().addChildAt(picture, 0);
    image_->SetBackground(picture);

    auto* mesh = image_->background()->getComponent<engine::MeshHolder>()->mesh.get();
    ASSERT_NE(mesh, nullptr);
    // The corners run from -1 to 1, a quad that fills the whole view whatever the camera's size.
    const std::vector<glm::vec3> corners{{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    ASSERT_EQ(mesh->vertices.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_LT(glm::distance(mesh->vertices[i], corners[i]), 1e-5f) << "vertex " << i;
    EXPECT_EQ(mesh->triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_TRUE(mesh->uv2.empty()) << "one image, one UV set";
    auto material = image_->background()->getComponent<engine::MeshDrawable>()->baseMaterial();
    EXPECT_EQ(material->shader(), "Game/FullScreen");
    EXPECT_EQ(material->texture().get(), texture.get());
    EXPECT_FALSE(material->getTexture("_Tex2"));

    image_->addModelFrom(sprite("red", kRed, {0, 0, 5}), 0);
    // The template would otherwise remain in the scene as a second red square.
    SceneObject::find("red")->setActive(false);
    runtime_.step(0.02);
    // The render image lies at (5, 5) on the picture: its pixel (x, y) shows texel (x+5, y+5).
    int wrong = 0;
    // Skips the 10 x 10 pixels the red model covers and counts mismatches over the other 1100, so
    // a shifted background gives one failure instead of hundreds.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 15 || x >= 25 || y < 10 || y >= 20)
                wrong += at(x, y) != backgroundTexel(x + 5, y + 5);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(20, 15), kRed) << "the model in front";
}

TEST_F(RenderImages, LayTheSecondImageOverTheFirstByItsAlpha) {
    image_->setUp(*camera_);
    auto base = engine::Texture::create(80, 60);
    auto over = engine::Texture::create(80, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            base->setPixel(x, y, backgroundTexel(x, y));
            // Opaque blue in the top-left 15 x 15 texels and alpha 0 elsewhere, so the first image
            // must show through outside that corner.
            over->setPixel(x, y, x < 15 && y < 15 ? Pixel{0, 0, 255, 255} : kClear);
        }
    auto& first = make<engine::gui::Image>("first", {0, 0}, {80, 60});
    first.setTexture(base);
    // Twice the size: the render image covers half as many of its texels.
    auto& second = make<engine::gui::Image>("second", {0, 0}, {160, 120});
    second.setTexture(over);
    stage().addChildAt(first, 0);
    // This insertion puts the second image below the first on the stage. The background still lays
    // it on top, because the order of the SetBackground arguments decides, not the stage order.
    stage().addChildAt(second, 0);
    image_->SetBackground(first, &second);
    auto* mesh = image_->background()->getComponent<engine::MeshHolder>()->mesh.get();
    // One second-set UV for each of the quad's four vertices.
    EXPECT_EQ(mesh->uv2.size(), 4u);
    auto material = image_->background()->getComponent<engine::MeshDrawable>()->baseMaterial();
    EXPECT_EQ(material->getTexture("_Tex2").get(), over.get());

    runtime_.step(0.02);
    // Second-image texel (x, y) lies under render pixel (2x - 5, 2y - 5).
    EXPECT_EQ(at(0, 0), (Pixel{0, 0, 255, 255}));
    // Pixel 24 is 29 on the stage and falls on texel 14, the last blue one; pixel 26 is 31 on the
    // stage, falls on texel 15 and shows the first image.
    EXPECT_EQ(at(24, 24), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(26, 10), backgroundTexel(31, 15));
    EXPECT_EQ(at(10, 26), backgroundTexel(15, 31));
    EXPECT_EQ(at(39, 29), backgroundTexel(44, 34));
}

TEST_F(RenderImages, SendModelsThatHaveShownThemselvesBackToState0) {
    image_->setUp(*camera_);
    auto controller = engine::AnimatorController::parse(R"({
      "defaultState": "Idle",
      "parameters": [{"name": "state", "type": "int", "default": 0}],
      "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Show", "length": 1}],
      "transitions": [
        {"from": "Idle", "to": "Show", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 1}]},
        {"from": "Show", "to": "Idle", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 0}]}]
    })");
    // Model: two children, the second with three; its animator is on the third.
    auto& shape = SceneObject::create("shape");
    SceneObject::create("body", &shape.placement());
    SceneObject& rig = SceneObject::create("rig", &shape.placement());
    for (const char* name : {"r0", "r1", "r2"})
        SceneObject::create(name, &rig.placement());
    // The copies start inactive like their template, so each is switched on before its animator is
    // used.
    shape.setActive(false);

    struct Case {
        const char* what;
        // False puts the animator on the second child itself, where isOver does not find it.
        bool onThirdChild;
        int state;
        float seconds;
        int stateAfter;
    };
    // Only a finished "Show" is reset. At 1.2 s its length of 1 s is over; at 0.5 s it is not.
    // State 5 matches no transition, so that model stays in the looping "Idle" and keeps its 5
    // even after 1.5 s.
    const Case cases[] = {
        {"Show played through", true, 1, 1.2f, 0},
        {"Show still playing", true, 1, 0.5f, 1},
        {"Idle past a loop", true, 5, 1.5f, 5},
        {"animator elsewhere", false, 1, 1.2f, 1},
    };
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < 4; ++i) {
        SceneObject* model = image_->addModelFrom(shape, i);
        ASSERT_NE(model, nullptr);
        model->setActive(true);
        SceneObject* at = cases[i].onThirdChild ? model->children()[1]->children()[2].get()
                                                : model->children()[1].get();
        auto& animator = at->addComponent<engine::Animator>();
        animator.setController(controller);
        animator.setInteger("state", cases[i].state);
        // Without this zero-length advance, the time below would not be counted from the start of
        // "Show".
        animator.advance(0.0f);  // takes the transition
        animator.advance(cases[i].seconds);
        animators.push_back(&animator);
    }
    // Called for its effect on the animators; the returned value is not used. No time passes
    // afterwards, so the parameter read below is what this call left.
    image_->isOver();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(animators[i]->getInteger("state"), cases[i].stateAfter);
    }
}

}  // namespace
}  // namespace city
