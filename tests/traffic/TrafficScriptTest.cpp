// Scripts drive the traffic through the real interpreter with the whole
// system installed.
#include <gtest/gtest.h>

#include <string>

#include "TrafficFixture.h"
#include "assembly/GameBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Error.h"
#include "engine/lua/Lua.h"
#include "engine/scene/SceneBindings.h"
#include "traffic/DisasterRescueEffectController.h"

namespace city::test {
namespace {

// Adds a Lua state to the traffic fixture. The base constructor has already built the bundle, the
// map and the manager, so a chunk can find them by object name at once.
class TrafficScriptTest : public TrafficFixture {
protected:
    TrafficScriptTest() {
        engine::lua::BaseScripts::install(state_);
        engine::SceneBindings::bind(state_);
        GameBindings::bindSystem(state_);
        engine::lua::BaseScripts::start(state_);
    }
    // Runs a chunk for its first return value, so the chunk must return at least one; the tests
    // join several results into one string on the Lua side.
    std::string text(const std::string& chunk) { return state_.doString(chunk).at(0).asString(); }

    engine::lua::State state_;
};

TEST_F(TrafficScriptTest, AScriptCreatesCarsAndSwitchesTheirLights) {
    // Scaled time stands still, so the frames stepped below let the looks load without carrying
    // the car along its route.
    runtime_.frameTime().setScale(0.0);
    // npcs stays global because the second chunk uses it again. The leg from (0,0) to (2,2) goes
    // right and up, hence RU; JSON null comes back as nil, not as an empty table.
    EXPECT_EQ(text(R"(
        npcs = SceneObject.Find('Map'):GetComponent('NpcManager')
        npcs:SetCarLight(1)
        npcs:CreateNpc('car', '[{"x":0,"y":0,"z":0},{"x":2,"y":2,"z":0}]', 2, 1.5, 1)
        local car = npcs:GetNpcObj()
        local route = npcs:ParseJson('[{"x":1.5,"y":-2,"z":0}]')
        return car.name .. ' ' .. car:GetComponent('NpcController').Speed .. ' ' ..
               car:GetComponent('NpcController').CurrDirection .. ' ' .. #route .. ' ' ..
               route[1].y .. ' ' .. tostring(npcs:ParseJson('null')))"),
              "car 1.5 RU 1 -2 nil");
    settle(8);
    // GetChild counts from 0, unlike Lua tables. The looks LU, LD, RU and RD each hold a Beam, so
    // the light switched on before the car was made gives 4; switching it off must reach looks
    // already loaded, giving 0.
    EXPECT_EQ(text(R"(
        local lit = 0
        local car = npcs:GetNpcObj()
        for i = 0, car.placement.childCount - 1 do
          local beam = car.placement:GetChild(i):Find('Beam')
          if beam.sceneObject.isActive then lit = lit + 1 end
        end
        npcs:SetCarLight(0)
        local still = 0
        for i = 0, car.placement.childCount - 1 do
          if car.placement:GetChild(i):Find("Beam").sceneObject.isActive then still = still + 1 end
        end
        return lit .. ' ' .. still .. ' ' .. npcs.showCarLight)"),
              "4 0 0");
}

TEST_F(TrafficScriptTest, AnEmptyRouteIsAScriptError) {
    try {
        state_.doString(R"(
            local npcs = SceneObject.Find('Map'):GetComponent('NpcManager')
            npcs:CreateNpc('walker', '[]', 0, 1, 1))");
        FAIL() << "no error";
    } catch (const engine::lua::Error& error) {
        EXPECT_NE(std::string(error.what()).find("the route has no points"), std::string::npos)
            << error.what();
    }
    // The refused call must not leave a half-made walker under the map.
    EXPECT_TRUE(map_->children().empty());
}

// Fields scripts can write must not lead a walker or a sprite cycle out of
// its arrays.
TEST_F(TrafficScriptTest, HostileFieldValuesAreRefusedOrKeptInRange) {
    runtime_.frameTime().setScale(0.0);
    state_.doString(R"(
        local npcs = SceneObject.Find('Map'):GetComponent('NpcManager')
        npcs:CreateNpc('walker', '[{"x":0,"y":0},{"x":1,"y":1},{"x":2,"y":0}]', 3, 1, 0)
        walker = npcs:GetNpcObj():GetComponent('NpcController'))");
    EXPECT_THROW(state_.doString("walker.Index = -1"), engine::lua::Error);
    // Unlike -1, the value 7 is accepted although the route only has points 0 to 2. Starting a
    // two-point route while Index is 7 then raises.
    state_.doString("walker.Index = 7");
    EXPECT_THROW(state_.doString("walker:NpcMoveStart({Vector3(0, 0, 0), Vector3(1, 1, 0)}, 1, 0)"),
                 engine::lua::Error);
    runtime_.frameTime().setScale(1.0);
    runtime_.stepFrames(10, 0.25);  // arrives past the end of the route: it starts again
    EXPECT_EQ(text("return tostring(walker.Index)"), "0");

    state_.doString(R"(
        local flag = SceneObject('Flag')
        local renderer = flag:AddComponent('SpriteDrawable')
        anim = flag:AddComponent('Anim')
        anim.animRenderer = renderer)");
    settle();
    // In C++ the remainder of -8 by 3 is -2, so a bare modulo would keep a negative index;
    // 2147483647 is the largest 32-bit signed value, so adding one to it would overflow.
    for (const char* hostile :
         {"anim.animLength = 5; anim.frameIndex = 3", "anim.animLength = 3; anim.frameIndex = -8",
          "anim.animLength = 2; anim.frameIndex = 2147483647"}) {
        state_.doString(hostile);
        settle(7);  // at 10 frames a second: one step
        EXPECT_EQ(text("return anim.animRenderer.sprite == nil and 'none' or 'some'"), "none")
            << hostile << ": no such sprite";
        EXPECT_GE(state_.doString("return anim.frameIndex").at(0).asNumber(), 0) << hostile;
    }
}

TEST_F(TrafficScriptTest, AScriptStartsAndEndsARescueScene) {
    auto& area = engine::SceneObject::create("Area");
    area.addComponent<DisasterRescueEffectController>();
    auto& section = engine::SceneObject::create("s_4", &area.placement());
    // Only the RD place exists under s_4, so the scene shows one object, dis_3_rd, although the
    // bundle also has dis_3_lu.
    engine::SceneObject::create("p_RD", &section.placement());
    state_.doString(R"(
        rescue = SceneObject.Find('Area'):GetComponent('DisasterRescueEffectController')
        rescue:EffectStart(3, 4, true))");
    settle(8);
    EXPECT_EQ(text("return #rescue.curShowObjs .. ' ' .. rescue.curShowObjs[1].name"),
              "1 dis_3_rd");
    state_.doString("rescue:EffectEnd()");
    settle();
    // The first child of the section is p_RD, which must be empty again once the scene has ended.
    EXPECT_EQ(section.children()[0]->children().size(), 0u);
}

}  // namespace
}  // namespace city::test
