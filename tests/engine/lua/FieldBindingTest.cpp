/*
 * Checks that component fields registered with the TypeRegistry can be read and written as
 * properties in Lua, with a type check on assignment. The fixture registers the fields, binds the
 * scene to a State and puts the component on an object named "car", which the chunks look up by
 * that name. Results are then read from the C++ object, and wrong values must arrive as an Error.
 */
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/scene/TypeRegistry.h"

#include <gtest/gtest.h>

namespace {

using engine::lua::Error;

struct Mover : engine::SwitchableComponent {
    int laps = 0;
    float speed = 1.5f;
    glm::vec3 heading{0, 0, 1};
    std::string label = "mover";
    engine::Ref<engine::SceneObject> target;
    std::vector<int> stops;
};

class FieldBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before registeredFields() below, which is given no names and relies on what is
        // registered here.
        engine::TypeRegistry::instance()
            .add<Mover>("Mover", "SwitchableComponent")
            .field("laps", &Mover::laps)
            .field("speed", &Mover::speed)
            .field("heading", &Mover::heading)
            .field("label", &Mover::label)
            .field("target", &Mover::target, "SceneObject")
            .field("stops", &Mover::stops);
        engine::lua::BaseScripts::install(state);
        engine::SceneBindings::bind(state);
        engine::lua::BaseScripts::start(state);
        state.classes()
            .define<Mover>("Mover")
            .base<engine::SwitchableComponent>()
            .registeredFields();
        engine::SceneObject::create("car").addComponent<Mover>();
    }

    // Declared before state, so it is destroyed after it: the scene still exists while the Lua
    // state closes.
    engine::Runtime runtime;
    engine::lua::State state;
};

TEST_F(FieldBindingTest, RegisteredFieldsAreScriptProperties) {
    state.doString(R"(
        local m = SceneObject.Find('car'):GetComponent('Mover')
        m.laps = m.laps + 3
        m.speed = m.speed * 2
        m.heading = m.heading + Vector3.up
        m.label = m.label .. '!'
        m.target = m.sceneObject
        m.stops = {4, 5})");
    auto* mover = runtime.scene().findByName("car")->getComponent<Mover>();
    EXPECT_EQ(mover->laps, 3);
    EXPECT_EQ(mover->speed, 3.0f);
    // Vector3.up is (0, 1, 0), which added to the initial (0, 0, 1) gives (0, 1, 1).
    EXPECT_EQ(mover->heading, glm::vec3(0, 1, 1));
    EXPECT_EQ(mover->label, "mover!");
    EXPECT_EQ(mover->target.get(), &mover->sceneObject());
    EXPECT_EQ(mover->stops, (std::vector<int>{4, 5}));
    // Reads the values back on the Lua side, where the second element has index 2. Mover declares
    // no enabled, so that one has to come through the base class.
    EXPECT_TRUE(
        state
            .doString("local m = SceneObject.Find('car'):GetComponent('Mover') "
                      "return m.target == m.sceneObject and m.stops[2] == 5 and m.enabled")[0]
            .asBool());
}

TEST_F(FieldBindingTest, FieldsCheckWhatTheyAreGiven) {
    struct Case {
        const char* chunk;
        const char* message;
    };
    // A fraction for an int, a component for an object reference, and a string inside an array,
    // whose position the message counts from 1.
    const Case cases[] = {
        {"m.laps = 1.5", "integer expected, got 1.5"},
        {"m.target = m", "SceneObject expected, got Mover"},
        {"m.stops = {1, 'x'}", "element 2: number expected, got string"},
    };
    for (const auto& c : cases) {
        try {
            state.doString(std::string("local m = SceneObject.Find('car'):GetComponent('Mover') ") +
                           c.chunk);
            ADD_FAILURE() << c.chunk;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_NE(state.classes().dump().find("  property Mover.target: SceneObject (read/write)\n"),
              std::string::npos);
}

}  // namespace
