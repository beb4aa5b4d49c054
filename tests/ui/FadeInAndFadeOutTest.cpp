// Fades frame by frame: the body's alpha, its car lights one step ahead, and
// its effect children shown or hidden.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "ui/FadeInAndFadeOut.h"

namespace city {
namespace {

using engine::SceneObject;
using engine::SpriteDrawable;

class Fades : public ::testing::Test {
protected:
    Fades() {
        // The member runtime_ is built before this body runs, so it already exists when the
        // objects are created.
        body_ = &SceneObject::create("walker");
        bodySprite_ = &body_->addComponent<SpriteDrawable>();
        auto& lamp = SceneObject::create("lamp", &body_->placement());
        lamp.setTag("CarLight");
        lampSprite_ = &lamp.addComponent<SpriteDrawable>();
        // Deep and inactive effect children are reached too.
        auto& frame = SceneObject::create("frame", &body_->placement());
        glow_ = &SceneObject::create("uieffect_glow", &frame.placement());
        night_ = &SceneObject::create("night_lamp", &body_->placement());
        plain_ = &SceneObject::create("shadow", &body_->placement());
        // Added last, when the body's sprite, the tagged lamp and the effect children are all in
        // place.
        fade_ = &body_->addComponent<FadeInAndFadeOut>();
    }
    // Clears the scene while runtime_ is still alive; members are destroyed only after this body.
    ~Fades() override { runtime_.scene().clear(); }

    float alpha() { return bodySprite_->material()->color().a; }
    float lampAlpha() { return lampSprite_->material()->color().a; }
    // Sets the body only. The lamp's alpha is left alone, so the values the tests expect of it
    // must come from the fade component, which derives them from the body's alpha.
    void setAlpha(float a) { bodySprite_->material()->setColor({1, 1, 1, a}); }
    void setEffects(bool active) {
        glow_->setActive(active);
        night_->setActive(active);
    }

    engine::Runtime runtime_;
    SceneObject* body_ = nullptr;
    SpriteDrawable* bodySprite_ = nullptr;
    SpriteDrawable* lampSprite_ = nullptr;
    SceneObject* glow_ = nullptr;
    SceneObject* night_ = nullptr;
    SceneObject* plain_ = nullptr;
    FadeInAndFadeOut* fade_ = nullptr;
};

// Frames of 0.25 s: a fade in adds 0.125 a frame, exactly.
TEST_F(Fades, AFadeInFromZeroEndsTheFrameAfterTheAlphaPassesOne) {
    setAlpha(0.0f);
    // The effects start hidden, so finding them active after the first frame proves that the fade
    // switched them on.
    setEffects(false);
    fade_->IsFadeIn = true;
    for (int frame = 1; frame <= 9; ++frame) {
        SCOPED_TRACE(frame);
        runtime_.step(0.25);
        EXPECT_FLOAT_EQ(alpha(), 0.125f * frame);
        // The lamp gets the body's new alpha plus one more step: after frame 3 the body is at
        // 0.375 and the lamp at 0.5.
        EXPECT_FLOAT_EQ(lampAlpha(), 0.125f * (frame + 1));
        // The alpha is exactly 1 after frame 8, which does not yet end the fade; frame 9 still
        // adds a step and reaches 1.125.
        EXPECT_TRUE(fade_->IsFadeIn);
        EXPECT_TRUE(glow_->isActive());
        EXPECT_TRUE(night_->isActive());
        EXPECT_TRUE(plain_->isActive());
    }
    // The tenth frame finds the alpha above 1 and only turns the switch off, so the overshoot of
    // 1.125 stays and is not clamped to 1.
    runtime_.step(0.25);
    EXPECT_FALSE(fade_->IsFadeIn);
    EXPECT_FLOAT_EQ(alpha(), 1.125f);
    runtime_.step(0.25);
    EXPECT_FLOAT_EQ(alpha(), 1.125f);
}

TEST_F(Fades, AFadeOutTakesThreePointThreeSecondsAndHidesTheEffects) {
    setAlpha(1.0f);
    fade_->IsFadeOut = true;
    std::vector<float> seen;
    // The limit of 100 frames keeps a fade that never ends from hanging the test.
    while (fade_->IsFadeOut && seen.size() < 100) {
        runtime_.step(0.25);
        seen.push_back(alpha());
        if (fade_->IsFadeOut) {
            // A fade out takes 0.3 a second, 0.075 a frame, and the lamp is again one step ahead:
            // 0.925 on the body goes with 0.85 on the lamp. The tolerance is there because 0.075
            // has no exact binary form.
            EXPECT_NEAR(lampAlpha(), alpha() - 0.075f, 1e-5f);
        }
        EXPECT_FALSE(glow_->isActive());
        EXPECT_FALSE(night_->isActive());
    }
    // 14 steps of 0.075 take the alpha below 0; the 15th frame ends the fade.
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_NEAR(seen[0], 0.925f, 1e-5f);
    EXPECT_NEAR(seen[12], 0.025f, 1e-5f);
    EXPECT_NEAR(seen[13], -0.05f, 1e-5f);
    // The frame that ends the fade subtracts nothing, so the alpha stays at about -0.05 instead of
    // being clamped to 0.
    EXPECT_FLOAT_EQ(seen[14], seen[13]);
    EXPECT_TRUE(plain_->isActive());
}

TEST_F(Fades, BothSwitchesFadeInAndOutInOneFrameAndLeaveTheEffectsHidden) {
    setAlpha(0.5f);
    setEffects(true);
    fade_->IsFadeIn = true;
    fade_->IsFadeOut = true;
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        runtime_.step(0.25);
        // Each frame adds 0.125 and takes 0.075, a net gain of 0.05: from 0.5 the alpha reaches
        // 0.7 after four frames.
        EXPECT_NEAR(alpha(), 0.5f + 0.05f * frame, 1e-5f);
        EXPECT_FALSE(glow_->isActive());
        EXPECT_FALSE(night_->isActive());
    }
}

TEST_F(Fades, WithBothSwitchesOffNothingChanges) {
    setAlpha(0.5f);
    setEffects(false);
    runtime_.stepFrames(4, 0.25);
    EXPECT_FLOAT_EQ(alpha(), 0.5f);
    // The effects were hidden by hand, and an idle component must not show them again.
    EXPECT_FALSE(glow_->isActive());
}

TEST_F(Fades, AnObjectWithoutASpriteKeepsItsSwitches) {
    auto& bare = SceneObject::create("bare");
    auto& fade = bare.addComponent<FadeInAndFadeOut>();
    fade.IsFadeIn = true;
    runtime_.stepFrames(3, 0.25);
    // Without a sprite there is no alpha to compare with the limit, so the fade never finishes and
    // its switch stays on.
    EXPECT_TRUE(fade.IsFadeIn);
}

}  // namespace
}  // namespace city
