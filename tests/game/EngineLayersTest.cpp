// The whole system installed: scene documents and scripts reach the render,
// audio, physics and animation layers by their type names.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/EngineBindings.h"
#include "engine/lua/Lua.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "game/GameApp.h"
#include "game/GameBindings.h"

namespace {

using namespace engine;

// Installs the whole system into a fresh runtime and Lua state for each test, then checks that
// components made by type name carry the values given to them. Member order matters: the render,
// audio and physics systems are built on `runtime`, so it is declared first and destroyed after
// them. `state` comes last and is therefore the first to go.
class EngineLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        city::GameApp::install();
        lua::BaseScripts::install(state);
        lua::EngineBindings::bind(state);
        city::GameBindings::bindSystem(state);
        // Starting the base scripts comes last, once the engine and game bindings are both in the
        // state.
        lua::BaseScripts::start(state);
    }

    // The chunk must return a number as its first result, which is why yes-or-no questions are
    // written as `and 1 or 0`. A chunk without a `return` leaves nothing for `at(0)` to read.
    double number(const std::string& chunk) { return state.doString(chunk).at(0).asNumber(); }

    Runtime runtime;
    RenderSystem render{runtime};
    AudioSystem audio{runtime};
    Physics2D physics{runtime};
    lua::State state;
};

TEST_F(EngineLayersTest, DocumentsBuildEveryLayersComponentsWithTheirFields) {
    auto document = SceneDocument::parse(R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
            {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 3}},
            {"type": "AudioSource", "fields": {"volume": 0.25, "loop": true}}]},
        {"name": "House", "position": [2, 1, 0], "components": [
            {"type": "SpriteRenderer", "fields": {"sortingOrder": 4, "color": "#FF8000"}},
            {"type": "BoxCollider2D", "fields": {"size": [2, 2]}},
            {"type": "Rigidbody2D", "fields": {"bodyType": 1}},
            {"type": "Animator", "fields": {"speed": 2}},
            {"type": "ParticleSystem", "fields": {"emissionRate": 7, "playOnAwake": false}}]}]})");
    runtime.scene().load(document, "scene");

    // Pointers are tested with ASSERT, which leaves the test at once, so the lines after it never
    // dereference null.
    GameObject* camera = GameObject::find("Main Camera");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->getComponent<Camera>(), nullptr);
    // The `MainCamera` tag is what makes this camera the main one. The script test below adds an
    // untagged camera and gets nil from `Camera.main`.
    EXPECT_EQ(Camera::main(), camera->getComponent<Camera>());
    EXPECT_TRUE(camera->getComponent<Camera>()->orthographic());
    EXPECT_FLOAT_EQ(camera->getComponent<Camera>()->orthographicSize(), 3.0f);
    ASSERT_NE(camera->getComponent<AudioSource>(), nullptr);
    EXPECT_FLOAT_EQ(camera->getComponent<AudioSource>()->volume, 0.25f);

    GameObject* house = GameObject::find("House");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->getComponent<SpriteRenderer>(), nullptr);
    EXPECT_EQ(house->getComponent<SpriteRenderer>()->sortingOrder(), 4);
    ASSERT_NE(house->getComponent<BoxCollider2D>(), nullptr);
    ASSERT_NE(house->getComponent<Rigidbody2D>(), nullptr);
    // The document gives the body type as the number 1, and it reads back as kinematic. The script
    // test goes the other way, setting `isKinematic` and reading `bodyType` 1.
    EXPECT_TRUE(house->getComponent<Rigidbody2D>()->isKinematic());
    ASSERT_NE(house->getComponent<Animator>(), nullptr);
    EXPECT_FLOAT_EQ(house->getComponent<Animator>()->speed(), 2.0f);
    ASSERT_NE(house->getComponent<ParticleSystem>(), nullptr);
    EXPECT_FLOAT_EQ(house->getComponent<ParticleSystem>()->emissionRate, 7.0f);
    // The collider joined the run's world at its object's place.
    EXPECT_EQ(physics.overlapPoint({2.5f, 1.5f}), house->getComponent<BoxCollider2D>());
    // A 2 by 2 box centred on (2, 1) spans x from 1 to 3 and y from 0 to 2. The point (2.5, 1.5)
    // is inside it, while x = -2 is well outside. Both queries run straight after the load, with
    // no frame stepped between.
    EXPECT_EQ(physics.overlapPoint({-2.0f, 1.5f}), nullptr);
}

TEST_F(EngineLayersTest, ScriptsAddComponentsByTypeNameAndReadTheirProperties) {
    state.doString(R"(
        local city = GameObject('Block')
        local camera = city:AddComponent('Camera')
        camera.orthographic = true
        camera.orthographicSize = 4.5
        local sprite = city:AddComponent('SpriteRenderer')
        sprite.sortingOrder = 3
        local box = city:AddComponent('BoxCollider2D')
        box.size = Vector2(3, 1)
        local body = city:AddComponent('Rigidbody2D')
        body.isKinematic = true
        city:AddComponent('AudioSource').volume = 0.5
        city:AddComponent('ParticleSystem').emissionRate = 12)");
    // Each chunk finds the object again by name, so the values come from the components and not
    // from the Lua locals that set them. The overlap row relies on the new size: a 3 by 1 box
    // around the origin reaches x = 1.5 and y = 0.5, so it holds (1.4, 0.4), which a 1 by 1 box
    // would miss.
    const struct {
        const char* chunk;
        double expected;
    } reads[] = {
        {"return GameObject.Find('Block'):GetComponent('Camera').orthographicSize", 4.5},
        {"return Camera.main == nil and 1 or 0", 1},  // untagged
        {"return GameObject.Find('Block'):GetComponent('SpriteRenderer').sortingOrder", 3},
        {"return GameObject.Find('Block'):GetComponent('BoxCollider2D').size.x", 3},
        {"return GameObject.Find('Block'):GetComponent('Rigidbody2D').bodyType", 1},
        {"return GameObject.Find('Block'):GetComponent('AudioSource').volume", 0.5},
        {"return GameObject.Find('Block'):GetComponent('ParticleSystem').emissionRate", 12},
        {"return Physics2D.OverlapPoint(Vector2(1.4, 0.4)) == "
         "GameObject.Find('Block'):GetComponent('BoxCollider2D') and 1 or 0",
         1},
    };
    // The comparison is in doubles, so expected values should be exact in binary, like 4.5 or 0.5.
    // A value such as 0.1 would fail if its component stored a float.
    for (const auto& read : reads)
        EXPECT_DOUBLE_EQ(number(read.chunk), read.expected) << read.chunk;

    // The same size is read from C++ to show that the script changed the real component.
    auto* box = GameObject::find("Block")->getComponent<BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), glm::vec2(3, 1));
}

}  // namespace
