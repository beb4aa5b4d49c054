// The map's components driven from scripts through their bindings.
#include <gtest/gtest.h>

#include <string>

#include "MapSceneFixture.h"

namespace city::test {
namespace {

class MapScriptTest : public MapSceneFixture {
protected:
    // The chunk must return a value, because at(0) reads the first result.
    std::string text(const std::string& chunk) { return lua_->DoString(chunk).at(0).asString(); }
};

TEST_F(MapScriptTest, ALoopMapSetUpByAScriptFollowsItsObject) {
    lua_->DoString(R"(
        eye = SceneObject('eye')
        loop = eye:AddComponent('LoopMap')
        local tiles = {}
        for i = 1, 4 do tiles[i] = SceneObject('tile' .. i).placement end
        loop.baseMaps = tiles
        loop.mapWidth, loop.mapHeight = 10, 5
        eye.placement.position = {x = 25, y = -1, z = -10})");
    // One frame moves the tiles to the grid cells around the eye. With tiles of 10 by 5, x = 25
    // gives the columns 20 and 30, and y = -1 the rows -5 and 0. The lower row is rounded down,
    // not towards zero, or a negative position would lose the row below it.
    runtime_.step(kFrame);
    EXPECT_EQ(text(R"(
        local out = {}
        for _, t in ipairs(loop.baseMaps) do
            out[#out + 1] = string.format('%g,%g', t.position.x, t.position.y)
        end
        return table.concat(out, ' '))"),
              "20,-5 30,-5 20,0 30,0");
}

TEST_F(MapScriptTest, BuildingMarkerAndFireworkValuesAreReadAndWritten) {
    // middleNum is not written by the script but follows from SetShopLv, where 12 gives 8. The two
    // nil results come from a mapItem on a bare object, whose calls must answer quietly and not
    // raise an error in the script.
    EXPECT_EQ(text(R"(
        local b = SceneObject('b'):AddComponent('BuildingItem')
        b:SetShopLv(12)
        b.middleHeight = 0.25
        local m = SceneObject('m'):AddComponent('mapItem')
        m.downScaleRate, m.upAniTime = 0.5, 0.2
        local f = SceneObject('f'):AddComponent('FireworksManager')
        f.groupInterval = 3
        return string.format('%d %g %g %g %g %s %s', b.middleNum, b.middleHeight,
            m.downScaleRate, m.upAniTime, f.groupInterval, tostring(m:getComponent()),
            tostring(m:DoDownAni())))"),
              "8 0.25 0.5 0.2 3 nil nil");
}

TEST_F(MapScriptTest, ASectionsClickTweenCompletesWhenBothHalvesAreOver) {
    lua_->DoString(R"(
        done = false
        local s = SceneObject('sec'):AddComponent('SecMgr')
        s:DoClickAni():OnComplete(function() done = true end))");
    // After five frames, about 0.083 s, the tween must still be running, and after seven, about
    // 0.117 s, it must be over. A callback fired at the end of the first half would already set
    // done in the first check.
    runtime_.stepFrames(5, kFrame);
    EXPECT_EQ(text("return tostring(done)"), "false");
    runtime_.stepFrames(2, kFrame);
    EXPECT_EQ(text("return tostring(done)"), "true");
}

}  // namespace
}  // namespace city::test
