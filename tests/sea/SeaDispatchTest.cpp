// "StopNpc" reaches the map script through the touch dispatcher on the map
// root, once per consumed stop position.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/SceneDocument.h"
#include "script/LuaTouchDispatcher.h"
#include "script/ScriptFixture.h"

namespace city::test {
namespace {

// stopEvents is a Lua global, so the test chunks can read what the handler appended.
constexpr const char* kMapEvents = R"lua(
    local M = {}
    M.__index = M
    stopEvents = {}
    function M.New(module) return setmetatable({}, module) end
    function M:StopNpc(id) stopEvents[#stopEvents + 1] = id end
    return M)lua";

class SeaDispatchTest : public ScriptFixture {
protected:
    SeaDispatchTest() { startWithModule("MapEvents", kMapEvents); }

    void makeMapRoot() {
        ASSERT_NE(makeMapRootWith("MapEvents").findComponent<LuaTouchDispatcher>(), nullptr);
    }

    std::string text(const std::string& chunk) { return state().doString(chunk).at(0).asString(); }
};

TEST_F(SeaDispatchTest, AConsumedStopPositionRaisesStopNpcOnce) {
    makeMapRoot();
    // A stop matches only its exact cell and only once: the second check of (3, 4) fails. The
    // check of (-2, 1) passes false as its last argument and still raises the event, and
    // dispaterStopNpc raises one with no stop at all. The joined list shows the order as well as
    // the count.
    EXPECT_EQ(text(R"(
        local sea = SceneObject('Sea'):AddComponent('SeaMapObj')
        sea.mapWidth, sea.mapHeight = 10, 10
        sea:AddStopMovePos(3, 4, 'harbour')
        sea:AddStopMovePos(-2, 1, 'isle')
        assert(not sea:CheckPos(3, 5, true))
        assert(sea:CheckPos(3, 4, true))
        assert(not sea:CheckPos(3, 4, true))
        assert(sea:CheckPos(-2, 1, false))
        sea:dispaterStopNpc('direct')
        return table.concat(stopEvents, ','))"),
              "harbour,isle,direct");
}

TEST_F(SeaDispatchTest, WithoutAMapRootTheEventIsDropped) {
    // Without a map root the chunk has to load the module itself; otherwise stopEvents would not
    // exist to be counted. CheckPos still returns true, so only the event is lost.
    EXPECT_EQ(text(R"(
        require('MapEvents')
        local sea = SceneObject('Sea'):AddComponent('SeaMapObj')
        sea:AddStopMovePos(0, 0, 'harbour')
        assert(sea:CheckPos(0, 0, true))
        return tostring(#stopEvents))"),
              "0");
}

}  // namespace
}  // namespace city::test
