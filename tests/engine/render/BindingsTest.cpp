/*
 * Runs Lua chunks against a rendering scene and checks in C++ that they read and change the same
 * cameras, drawables and materials. The fixture binds the scene, asset and render interfaces into
 * one Lua state, and each test goes both ways: values set in C++ are read by a script, and values
 * set by a script are read back through the C++ objects.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/assets/AssetBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/render/RenderBindings.h"
#include "engine/scene/SceneBindings.h"

using namespace engine;

namespace {

class RenderScripts : public RenderFixture {
protected:
    RenderScripts() : RenderFixture(200, 100) {
        lua::BaseScripts::install(state);
        engine::SceneBindings::bind(state);
        AssetBindings::bind(state);
        RenderBindings::bind(state);
        lua::BaseScripts::start(state);
    }
    // Reads the first value the chunk returns as a number, so chunks run just for their effect end
    // in "return 0".
    double number(const std::string& chunk) { return state.doString(chunk)[0].asNumber(); }

    // Destroyed before the base fixture, so the scripts go while the runtime they refer to still
    // exists.
    lua::State state;
};

TEST_F(RenderScripts, SeeTheMainCameraAndConvertPoints) {
    Camera& cam = camera("Main", 5.0f);
    cam.sceneObject().setTag(Camera::kMainCameraTag);
    EXPECT_DOUBLE_EQ(number("return Camera.main.orthographicSize"), 5.0);
    number("Camera.main.orthographicSize = 2 return 0");
    EXPECT_FLOAT_EQ(cam.orthographicSize(), 2.0f);
    // Top-right corner: x = 2 * aspect 2 = 4, y = 2.
    EXPECT_NEAR(number("return Camera.main:ScreenToWorld(Vector3.New(200, 100, 10)).x"), 4.0, 1e-4);
    EXPECT_NEAR(number("return Camera.main:WorldToScreen(Vector3.New(0, 2, 0)).y"), 100.0, 1e-3);
    EXPECT_DOUBLE_EQ(number("return Camera.main.widthPixels"), 200.0);
}

TEST_F(RenderScripts, ChangeARenderersOwnMaterialAndSortingOrder) {
    camera();
    SpriteDrawable& r = sprite("s", flat({255, 255, 255, 255}));
    r.sceneObject().setName("s");
    number(R"(
        local renderer = SceneObject.Find("s"):GetComponent("SpriteDrawable")
        renderer.drawOrder = 7
        renderer.material.drawOrder = 3050
        renderer.flipX = true
        return 0)");
    EXPECT_EQ(r.drawOrder(), 7);
    EXPECT_TRUE(r.flipX);
    // Reaching for renderer.material in the script must have given the drawable a material of its
    // own.
    ASSERT_TRUE(r.hasInstancedMaterial());
    EXPECT_EQ(r.materialOrder(), 3050);
    // Finds the object again because the first chunk's locals ended with it.
    number(R"(
        local m = SceneObject.Find("s"):GetComponent("SpriteDrawable").material
        m.color = Color.New(1, 0, 0, 0.5)
        m:SetVector("_UV", Color.New(0.25, 0.75, 0, 0))  -- four numbers travel as a Color
        return 0)");
    EXPECT_EQ(r.material()->color(), glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(r.material()->getVector("_UV"), glm::vec4(0.25f, 0.75f, 0, 0));
}

}  // namespace
