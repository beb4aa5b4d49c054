// The whole system installed: scene documents and scripts reach the render,
// audio, physics and animation layers by their type names.
#include <gtest/gtest.h>

#include "assembly/GameApp.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundSource.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "support/SystemBindings.h"

namespace {

using namespace engine;

// A whole engine for one test. Members are built from top to bottom and destroyed in reverse, so
// runtime must stay first: the render, audio and physics systems take it in their constructors.
// The Lua state comes last and is gone before the engine objects that its scripts can refer to.
class EngineLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The systems already exist here, as members are constructed before SetUp. Installing
        // comes before binding, and the base scripts start on a state that is already bound.
        city::GameApp::install();
        city::test::bindSystem(state);
        lua::BaseScripts::start(state);
    }

    // Reads the first result as a number, so a chunk that tests a condition ends in 'and 1 or 0'.
    double number(const std::string& chunk) { return state.doString(chunk).at(0).asNumber(); }

    Runtime runtime;
    RenderSystem render{runtime};
    AudioSystem audio{runtime};
    Physics physics{runtime};
    lua::State state;
};

TEST_F(EngineLayersTest, DocumentsBuildEveryLayersComponentsWithTheirFields) {
    auto document = SceneDocument::parse(R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
            {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 3}},
            {"type": "SoundSource", "fields": {"volume": 0.25, "loop": true}}]},
        {"name": "House", "position": [2, 1, 0], "components": [
            {"type": "SpriteDrawable", "fields": {"drawOrder": 4, "color": "#FF8000"}},
            {"type": "BoxCollider", "fields": {"size": [2, 2]}},
            {"type": "RigidBody", "fields": {"kind": 1}},
            {"type": "Animator", "fields": {"speed": 2}},
            {"type": "ParticleEmitter", "fields": {"rate": 7, "autoPlay": false}}]}]})");
    runtime.scene().load(document, "scene");

    SceneObject* camera = SceneObject::find("Main Camera");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->getComponent<Camera>(), nullptr);
    // The camera counts as the main one through the document's MainCamera tag; the next test adds
    // an untagged camera and gets nil.
    EXPECT_EQ(Camera::main(), camera->getComponent<Camera>());
    EXPECT_TRUE(camera->getComponent<Camera>()->orthographic());
    EXPECT_FLOAT_EQ(camera->getComponent<Camera>()->orthographicSize(), 3.0f);
    ASSERT_NE(camera->getComponent<SoundSource>(), nullptr);
    EXPECT_FLOAT_EQ(camera->getComponent<SoundSource>()->volume, 0.25f);

    SceneObject* house = SceneObject::find("House");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->getComponent<SpriteDrawable>(), nullptr);
    EXPECT_EQ(house->getComponent<SpriteDrawable>()->drawOrder(), 4);
    ASSERT_NE(house->getComponent<BoxCollider>(), nullptr);
    ASSERT_NE(house->getComponent<RigidBody>(), nullptr);
    // The document's numeric kind 1 must arrive as a kinematic body.
    EXPECT_TRUE(house->getComponent<RigidBody>()->kinematic());
    ASSERT_NE(house->getComponent<Animator>(), nullptr);
    EXPECT_FLOAT_EQ(house->getComponent<Animator>()->speed(), 2.0f);
    ASSERT_NE(house->getComponent<ParticleEmitter>(), nullptr);
    EXPECT_FLOAT_EQ(house->getComponent<ParticleEmitter>()->rate, 7.0f);
    // The collider joined the run's world at its object's place.
    EXPECT_EQ(physics.colliderAt({2.5f, 1.5f}), house->getComponent<BoxCollider>());
    // The box measures 2 by 2 around (2, 1), so it spans x from 1 to 3 and y from 0 to 2. The
    // point (2.5, 1.5) lies inside, while x = -2 is far to the left.
    EXPECT_EQ(physics.colliderAt({-2.0f, 1.5f}), nullptr);
}

TEST_F(EngineLayersTest, ScriptsAddComponentsByTypeNameAndReadTheirProperties) {
    // The locals end with this chunk, so the reads below look the object up by name; they see what
    // the components hold, not what the script remembers.
    state.doString(R"(
        local city = SceneObject('Block')
        local camera = city:AddComponent('Camera')
        camera.orthographic = true
        camera.orthographicSize = 4.5
        local sprite = city:AddComponent('SpriteDrawable')
        sprite.drawOrder = 3
        local box = city:AddComponent('BoxCollider')
        box.size = Vector2(3, 1)
        local body = city:AddComponent('RigidBody')
        body.kinematic = true
        city:AddComponent('SoundSource').volume = 0.5
        city:AddComponent('ParticleEmitter').rate = 12)");
    // Setting kinematic to true has to read back as kind 1. The box is 3 by 1 around the origin
    // and reaches 1.5 and 0.5, so (1.4, 0.4) is just inside it.
    const struct {
        const char* chunk;
        double expected;
    } reads[] = {
        {"return SceneObject.Find('Block'):GetComponent('Camera').orthographicSize", 4.5},
        {"return Camera.main == nil and 1 or 0", 1},  // untagged
        {"return SceneObject.Find('Block'):GetComponent('SpriteDrawable').drawOrder", 3},
        {"return SceneObject.Find('Block'):GetComponent('BoxCollider').size.x", 3},
        {"return SceneObject.Find('Block'):GetComponent('RigidBody').kind", 1},
        {"return SceneObject.Find('Block'):GetComponent('SoundSource').volume", 0.5},
        {"return SceneObject.Find('Block'):GetComponent('ParticleEmitter').rate", 12},
        {"return Physics.ColliderAt(Vector2(1.4, 0.4)) == "
         "SceneObject.Find('Block'):GetComponent('BoxCollider') and 1 or 0",
         1},
    };
    for (const auto& read : reads)
        EXPECT_DOUBLE_EQ(number(read.chunk), read.expected) << read.chunk;

    // The C++ side must see the size the script set on the same component.
    auto* box = SceneObject::find("Block")->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), glm::vec2(3, 1));
}

}  // namespace
