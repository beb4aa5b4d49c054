// Scripts make recognisers, register them with the shared hub and follow
// their states, focus points and values.
#include "GestureFixture.h"
#include "engine/gesture/GestureBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/scene/SceneBindings.h"

namespace engine::gesture::testing {
namespace {

// Adds a Lua interpreter to the gesture fixture. Globals such as pan and seen live as long as
// state does, so later chunks of the same test can read what earlier ones made, and play can run
// between them.
class Scripts : public GestureFixture {
protected:
    // Both binding sets are in place between install and start; the test without a hub keeps the
    // same order.
    Scripts() {
        lua::BaseScripts::install(state);
        engine::SceneBindings::bind(state);
        GestureBindings::bind(state);
        lua::BaseScripts::start(state);
    }
    // Reads the first result of the chunk, so the chunk has to return something. A chunk that only
    // sets things up therefore ends with an empty string.
    std::string text(const std::string& chunk) { return state.doString(chunk)[0].asString(); }
    double value(const std::string& chunk) { return state.doString(chunk)[0].asNumber(); }

    lua::State state;
};

TEST_F(Scripts, FollowAPanAndAPinchRunningTogether) {
    EXPECT_EQ(value(R"(
        pan = PanRecogniser.New()
        pan.threshold = 5
        pinch = PinchRecogniser.New()
        pinch:AllowTogether(pan)
        seen = {}
        local names = {}
        for name, v in pairs(GestureState) do names[v] = name end
        pan:SetUpdateHandler(function(g)
            seen[#seen + 1] = "pan " .. names[g.state] .. " d=" .. g.delta.x .. " t=" ..
                g.total.x .. " at " .. g.focus.x .. "," .. g.focus.y
        end)
        pinch:SetUpdateHandler(function(g)
            seen[#seen + 1] = "pinch " .. names[g.state] .. string.format(" x%g", g.scale)
        end)
        GestureHub.Add(pan)
        GestureHub.Add(pinch)
        return GestureHub.count)"),
              2.0);
    // The distance between the touches goes 100, 140, 180, which gives the factors 1.4 and 180/140
    // = 1.28571. Their focus goes 150, 180, 210: the first 30 units take the pan past its
    // threshold of 5 and are not counted, the second 30 are its delta and total.
    play({"down 0 100 100; down 1 200 100", "move 0 110 100; move 1 250 100",
          "move 0 120 100; move 1 300 100", "up 0 120 100; up 1 300 100"});
    EXPECT_EQ(text("return table.concat(seen, '; ')"),
              "pinch Began x1; pan Began d=0 t=0 at 180,100; pinch Executing x1.4; "
              "pan Executing d=30 t=30 at 210,100; pinch Executing x1.28571; "
              "pan Ended d=0 t=30 at 210,100; pinch Ended x1");
    EXPECT_EQ(text(R"(
        local kinds = pan.kind == GestureKind.Pan and pinch.kind == GestureKind.Pinch
        return tostring(kinds and pinch:MayRunWith(pan) and pan.state == GestureState.Ended))"),
              "true");
    play({"wait 1"});  // possible again at the next update
    EXPECT_EQ(value("return pan.state"), 0.0);
    EXPECT_EQ(value("GestureHub.Remove(pan) return GestureHub.count"), 1.0);
}

TEST_F(Scripts, HearFailuresAndTapsAndSetTheirOwnLimits) {
    text(R"(
        tap = TapRecogniser.New()
        tap:SetTouchLimits(1, 2)
        tap.maxDuration = 0.1
        press = LongPressRecogniser.New()
        press.minDuration = 0.05
        seen = {}
        tap:SetUpdateHandler(function(g) seen[#seen + 1] = "tap " .. g.tapTouches end)
        tap:SetFailHandler(function(g) seen[#seen + 1] = "tap failed" end)
        press:SetUpdateHandler(function(g) seen[#seen + 1] = "press " .. g.state end)
        GestureHub.Add(tap)
        GestureHub.Add(press)
        return "")");
    // The press has no fail handler, so only the tap can leave an entry in seen for this round.
    play({"down 0 10 10; down 1 20 20", "up 0 10 10; up 1 20 20"});  // a two-finger tap
    // Three steps of 1/60 s are the 0.05 s the press needs, but well within the tap's 0.1 s. The
    // tap thus fails because the press begins, not because time ran out. States are logged as
    // numbers here: 1 is began and 3 is ended.
    play({"down 0 10 10", "wait 3", "up 0 10 10"});
    EXPECT_EQ(text("return table.concat(seen, '; ')"), "tap 2; tap failed; press 1; press 3");
}

// Builds its own interpreter rather than using Scripts, whose fixture has a hub that scripts can
// reach. Without a shared hub, reading exists and count still works and gives false and 0, while
// Add raises a Lua error that surfaces as lua::Error.
TEST(ScriptsWithoutHub, AreToldThereIsNoneAndCannotRegister) {
    Runtime runtime;
    GestureHub byHand;  // ticked by hand: not the shared one
    lua::State state;
    lua::BaseScripts::install(state);
    engine::SceneBindings::bind(state);
    GestureBindings::bind(state);
    lua::BaseScripts::start(state);
    EXPECT_FALSE(state.doString("return GestureHub.exists")[0].asBool());
    EXPECT_EQ(state.doString("return GestureHub.count")[0].asNumber(), 0.0);
    EXPECT_THROW(state.doString("GestureHub.Add(PanRecogniser.New())"), lua::Error);
}

}  // namespace
}  // namespace engine::gesture::testing
