/*
 * Loads a scene from JSON text and checks that named fields reach the camera and the drawables in
 * their own types. Numbers become flags, masks and enum values, and hex strings become colours
 * with channels from 0 to 1.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/ParticleDrawable.h"
#include "engine/scene/SceneDocument.h"

using namespace engine;

namespace {

class RenderDocuments : public RenderFixture {};

TEST_F(RenderDocuments, SetCameraAndDrawableFieldsByName) {
    runtime_.scene().load(SceneDocument::parse(R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "fields": {
             "orthographic": true, "orthographicSize": 7.5, "drawOrder": 2, "layerMask": 256,
             "clearFlags": 1, "backgroundColor": "#336699", "near": 1,
             "far": 50, "fieldOfView": 40}}]},
        {"name": "Hero", "components": [
            {"type": "SpriteDrawable", "fields": {"drawOrder": 4, "flipX": true,
                                                   "color": "#FF000080"}},
            {"type": "ParticleDrawable", "fields": {"drawOrder": -2}}]}]})"));
    // Found through the tag in the document, so this also shows that the tag was applied.
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->orthographic());
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 7.5f);
    EXPECT_FLOAT_EQ(cam->drawOrder(), 2.0f);
    // 256 is 1 << 8, so layer 8 is seen and layer 0 is not.
    EXPECT_EQ(cam->layerMask(), 256);
    EXPECT_TRUE(cam->seesLayer(8));
    EXPECT_FALSE(cam->seesLayer(0));
    EXPECT_EQ(cam->clearFlags(), Camera::ClearFlags::Depth);
    // Green is the middle pair of #336699: 0x66 = 102, and 102 / 255 = 0.4.
    EXPECT_NEAR(cam->backgroundColor().g, 0x66 / 255.0f, 1e-4);
    EXPECT_FLOAT_EQ(cam->near(), 1.0f);
    EXPECT_FLOAT_EQ(cam->far(), 50.0f);
    EXPECT_FLOAT_EQ(cam->fieldOfView(), 40.0f);

    SceneObject* hero = SceneObject::find("Hero");
    ASSERT_NE(hero, nullptr);
    auto* sprite = hero->getComponent<SpriteDrawable>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->drawOrder(), 4);
    EXPECT_TRUE(sprite->flipX);
    EXPECT_FLOAT_EQ(sprite->color.r, 1.0f);
    // The fourth pair of #FF000080 is alpha: 0x80 = 128, about 0.502.
    EXPECT_NEAR(sprite->color.a, 128 / 255.0f, 1e-3);
    EXPECT_EQ(hero->getComponent<ParticleDrawable>()->drawOrder(), -2);
}

}  // namespace
