// Scripts drive the sea map through the real interpreter with the whole
// system installed.
#include <gtest/gtest.h>

#include <string>

#include "assembly/GameApp.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Runtime.h"
#include "support/SystemBindings.h"

namespace {

using namespace engine;

// Each test runs Lua chunks against the installed game and compares the text they return, so the
// bindings are checked together with the C++ behind them. SetUp leaves a 6 by 6 sea in the global
// "sea". Chunks share only globals, which is why a test that needs an object in a later chunk must
// not declare it local.
class SeaScriptTest : public ::testing::Test {
protected:
    // The order matters: the bindings and base scripts have to be in place before the last chunk,
    // which already uses SceneObject and AddComponent.
    void SetUp() override {
        city::GameApp::install();
        city::test::bindSystem(state);
        lua::BaseScripts::start(state);
        state.doString(R"(
            sea = SceneObject('Sea'):AddComponent('SeaMapObj')
            sea.mapWidth = 6
            sea.mapHeight = 6)");
    }

    // The chunk must return at least one value, since the first one is read without asking how
    // many there are.
    std::string text(const std::string& chunk) { return state.doString(chunk).at(0).asString(); }

    // Members are destroyed in reverse order, so the Lua state goes before the runtime whose
    // objects its scripts refer to.
    Runtime runtime;
    lua::State state;
};

TEST_F(SeaScriptTest, AScriptFindsAPathAroundAWallAndReadsItBack) {
    // The wall fills x = 1 from y = -5, the lowest searchable row, up to 3, so the only way round
    // is over the top at (1, 4). The loop walks back from the goal and stops at the start, which
    // is its own predecessor. The count is 10: nine wall cells plus (1, 0) listed again.
    EXPECT_EQ(text(R"(
        for y = -5, 3 do sea:AddObstacle(1, y) end
        sea:AddObstacle(1, 0)
        sea:ClearSearchPath()
        assert(sea:AStarSearchPath(Vector2(0, 0), Vector2(2, 0)))
        local cell, steps = Vector2(2, 0), {}
        while true do
          steps[#steps + 1] = string.format('%d,%d', cell.x, cell.y)
          local previous = sea:GetPathData(cell)
          if previous.x == cell.x and previous.y == cell.y then break end
          cell = previous
        end
        return table.concat(steps, ' ') .. ' / ' .. sea.obstacleCount)"),
              "2,0 2,1 2,2 2,3 1,4 0,3 0,2 0,1 0,0 / 10");
}

TEST_F(SeaScriptTest, AScriptReadsNeighboursAndConsumesAStopPositionWithoutADispatcher) {
    // (5, 5) is the last cell inside a half size of 6, so five of its eight neighbours fall
    // outside and three remain. The final remove still returns true although the stop was already
    // consumed, because the list exists.
    EXPECT_EQ(text(R"(
        local out = {}
        for _, c in ipairs(sea:GetNeighbors(Vector2(5, 5))) do
          out[#out + 1] = string.format('%d,%d', c.x, c.y)
        end
        -- No dispatcher here: the stop is found and its event dropped.
        assert(sea:AddStopMovePos(3, 4, 'harbour'))
        assert(not sea:AddStopMovePos(3, 4, 'harbour'))
        assert(sea:CheckPos(3, 4, true))
        assert(not sea:CheckPos(3, 4, true))
        assert(sea:RemoveStopMovePos('harbour'))
        return table.concat(out, ' '))"),
              "4,5 5,4 4,4");
}

TEST_F(SeaScriptTest, BadScriptNumbersAreRefusedWithAClearError) {
    // Each message is only a part of the expected error text. The cases share one sea, so those
    // that depend on the search records clear them first. In the last one the first search
    // succeeds and the second is refused.
    const struct {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"sea.mapWidth = 100000", "mapWidth 100000 is outside 0..512"},
        {"sea.mapHeight = -1", "mapHeight -1 is outside 0..512"},
        {"sea:AStarSearchPath(Vector2(0.5, 0), Vector2(1, 1))", "startPos needs whole"},
        {"sea:AStarSearchPath(Vector2(0, 0), Vector2(0/0, 1))", "endPos needs whole"},
        {"sea:GetNeighbors(Vector2(1e30, 0))", "target needs whole"},
        {"sea:ClearSearchPath() sea:GetPathData(Vector2(1, 1))", "never reached cell (1, 1)"},
        {"sea:ClearSearchPath() sea:AStarSearchPath(Vector2(0, 0), Vector2(1, 1)) "
         "sea:AStarSearchPath(Vector2(0, 0), Vector2(1, 1))",
         "clear them before searching again"},
    };
    for (const auto& c : cases) {
        try {
            state.doString(c.chunk);
            ADD_FAILURE() << c.chunk << " was accepted";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.chunk << ": " << error.what();
        }
    }
    // The refused assignments must leave the old sizes in place.
    EXPECT_EQ(text("return sea.mapWidth .. ',' .. sea.mapHeight"), "6,6");
}

}  // namespace

namespace {

TEST_F(SeaScriptTest, AScriptSendsTheShipOnAVoyageAndReadsTheCameraMarkersAndFog) {
    // The tap at (2.6, -0.5) becomes cell (3, -1), and -2.5 becomes -3: halves round away from
    // zero. The path is listed from the goal back to the start. The marker has neither a box nor a
    // panel, hence false and nil. fog and seaCamera are globals because the next chunks read them.
    EXPECT_EQ(text(R"(
        local ship = SceneObject('Ship')
        sea.player = ship
        local eye = SceneObject('Eye')
        eye:AddComponent('Camera').orthographicSize = 2
        fog = eye:AddComponent('FogOfWar')
        seaCamera = eye:AddComponent('CameraForSea')
        seaCamera.seaMapObj = sea
        seaCamera.movementSpeed = 6
        seaCamera:TapAt(Vector2(2.6, -0.5))
        local path = {}
        for _, c in ipairs(seaCamera.movePathList) do
          path[#path + 1] = string.format('%d,%d', c.x, c.y)
        end
        local npc = SceneObject('Marker'):AddComponent('SeaNpcObj')
        npc:SetNpcId('inn')
        npc:setNpcOpen(true)
        return table.concat(path, ' ') .. ' / ' .. seaCamera:getintPos(-2.5) .. ' / ' ..
               npc:GetNpcId() .. ' ' .. tostring(npc:hasOpne()) .. ' ' ..
               tostring(npc:CheckPos(0, 0)) .. ' ' .. tostring(npc:getComponent()))"),
              "3,-1 2,-1 1,-1 0,0 / -3 / inn true false nil");
    // Sixty steps make one second, enough for 6 units at speed 6. The path is about 3.41 long: two
    // straight steps and one diagonal.
    for (int i = 0; i < 60; ++i)
        runtime.step(1.0 / 60.0);
    // The ship reaches x = 3, but the camera stops at 2.44444. That equals 6 - 2 * 16 / 9, the
    // sea's half width less half the width of a 16:9 view at orthographic size 2.
    EXPECT_EQ(text(R"(
        local at = sea.player.placement.position
        local eye = seaCamera.sceneObject.placement.position
        return string.format('%g,%g %g,%g %d %s %s', at.x, at.y, eye.x, eye.y, #seaCamera.movePathList,
            tostring(fog:IsRevealed(3, -1)), tostring(fog:IsRevealed(-6, 6))))"),
              "3,-1 2.44444,-1 0 true false");
    // No frame runs between the reset and the reads, so the ship has had no chance to uncover its
    // surroundings again.
    EXPECT_EQ(text(R"(
        fog:Reinitialize()
        return tostring(fog:IsRevealed(3, -1)) .. ' ' .. fog.revealedCount)"),
              "false 0");
}

}  // namespace
