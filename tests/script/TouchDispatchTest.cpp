/*
 * Follows touches from the input queue to the Lua map script. The stage holds a small UI, the hub
 * feeds a tap and a pan recogniser, and the touch filter stands between them, so that a touch on
 * the UI does not become a map gesture. The recognisers' handlers report to the current
 * LuaTouchDispatcher, which calls the functions of its module by name. The module writes the calls
 * to touchEvents, and the tests compare that list as text. A map root has to be made before
 * gestures can reach the script.
 */
#include <memory>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/gesture/Gestures.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Stage.h"
#include "engine/scene/SceneDocument.h"
#include "script/LuaTouchDispatcher.h"
#include "script/UiTouchFilter.h"

namespace city::test {
namespace {

using engine::gesture::GestureRecogniser;
using engine::gesture::GestureState;

// Writes every call it gets as "Name:arg:arg", positions as "(x,y,z)".
constexpr const char* kMapEvents = R"lua(
    local M = {}
    M.__index = M
    touchEvents = {}
    function M.New(module) return setmetatable({}, module) end
    local function note(...)
        local parts = {}
        for i = 1, select("#", ...) do
            local v = select(i, ...)
            if type(v) == "table" then
                v = string.format("(%g,%g,%g)", v.x, v.y, v.z)
            elseif type(v) == "userdata" then
                v = "object"
            end
            parts[#parts + 1] = tostring(v)
        end
        touchEvents[#touchEvents + 1] = table.concat(parts, ":")
    end
    for _, name in ipairs({"OnTouch", "OnMoveEnd", "GameCenterIdBack", "OnMoveBegin",
            "OnScaleChanged", "OnTouchUI", "OnClickDepartmentArea", "OnSetMapFinished",
            "OnSeaNpc", "StopNpc", "OnMove", "OnTouchBegin", "OnTouchEnd", "DispaterRacingEvent",
            "OnMapTapped"}) do
        M[name] = function(self, ...) note(name, ...) end
    end
    function M:ConvertRacingSpeed(speed) note("ConvertRacingSpeed", speed) return speed * 2 end
    return M)lua";

// Screen 1920 x 1080. The UI, in stage pixels (y down):
//   panel (100,100) 400x200, opaque, holding button "ok" (50,50) 100x40
//   hint  (1000,100) 200x100, an untouchable image
// Screen points (y up) over them and over the bare map:
constexpr glm::vec2 kOnButton{200, 1080 - 170};
// Stage (400,250) is inside the panel, which spans x 100 to 500 and y 100 to 300, but off the
// button, which spans x 150 to 250 and y 150 to 190. As a screen point it is (400,830).
constexpr glm::vec2 kOnPanel{400, 1080 - 250};
// Stage (1100,150), the middle of the hint, which is (1100,930) on the screen.
constexpr glm::vec2 kOnHint{1100, 1080 - 150};
// Stage y is 580 here, below both the panel and the hint.
constexpr glm::vec2 kOnMap{900, 500};

// The map root with its dispatcher, the UI stage, and the hub feeding a tap
// and a pan that report to the dispatcher as the map camera does.
class TouchDispatchTest : public ScriptFixture {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    // The interpreter and the module come first, because a dispatcher made by a test needs the
    // module on the search path. The map root itself is left to the tests, some of which check
    // what happens without one.
    TouchDispatchTest() {
        startWithModule("MapEvents", kMapEvents);
        buildUi();
        // The handler looks the dispatcher up each time instead of keeping it, since tests create
        // it after this point and may destroy it. States other than Ended are ignored, so one tap
        // gives one call.
        tap_->setUpdateHandler([](GestureRecogniser& g) {
            if (g.state() != GestureState::Ended) return;
            if (auto* d = LuaTouchDispatcher::GetTouchDispacher())
                d->dispatcherTouch(glm::vec3(g.focus(), 0.0f));
        });
        // The three states of a pan map to three different calls. With no dispatcher the gesture
        // still runs its course but reports nothing.
        pan_->setUpdateHandler([](GestureRecogniser& g) {
            LuaTouchDispatcher* d = LuaTouchDispatcher::GetTouchDispacher();
            if (!d) return;
            const glm::vec3 at(g.focus(), 0.0f);
            if (g.state() == GestureState::Began) d->dispaterMoveBegin(at);
            if (g.state() == GestureState::Executing) d->dispaterOnMove(at);
            if (g.state() == GestureState::Ended) d->dispatcherMoveEnd(at);
        });
        hub_.add(tap_);
        hub_.add(pan_);
    }

    // The three parts differ in how they treat a touch: the button takes it and counts a click,
    // the opaque panel takes it where it has no child, and the untouchable hint lets it through.
    void buildUi() {
        auto& panel = stage_.addNew<engine::gui::Group>();
        panel.setName("panel");
        panel.setPosition({100, 100});
        panel.setSize({400, 200});
        panel.setOpaque(true);
        button_ = &panel.addNew<engine::gui::Button>();
        button_->setName("ok");
        // Relative to the panel, which puts the button at (150,150) on the stage.
        button_->setPosition({50, 50});
        button_->setSize({100, 40});
        button_->setOnClick([this] { ++clicks_; });
        auto& hint = stage_.addNew<engine::gui::Image>();
        hint.setPosition({1000, 100});
        hint.setSize({200, 100});
        hint.setTouchable(false);
    }

    // The map root "mapMgr" with a dispatcher running MapEvents, made from a
    // scene document with these extra fields.
    LuaTouchDispatcher& makeMapRoot(const std::string& extraFields = "") {
        // The extra fields are pasted right after the value of ScriptName, inside the same JSON
        // object, so a non-empty text must begin with a comma.
        const std::string scene = R"({"objects": [{"name": "mapMgr", "components": [
            {"type": "LuaTouchDispatcher", "fields": {"ScriptName": "MapEvents")" +
                                  extraFields + "}}]}]}";
        auto roots = engine::SceneDocument::parse(scene).instantiate();
        auto* dispatcher = roots.at(0)->findComponent<LuaTouchDispatcher>();
        EXPECT_NE(dispatcher, nullptr);
        // The script is expected to be bound as soon as the document is instantiated, so callers
        // can send touches without stepping a frame first.
        EXPECT_TRUE(dispatcher->script().valid());
        return *dispatcher;
    }

    // The frame between down and up lets the recognisers see the touch begin. The two frames after
    // it let the end and its reports go through.
    void tapAt(glm::vec2 at) {
        runtime_.input().touchBegan(0, at);
        runtime_.step(kFrame);
        runtime_.input().touchEnded(0, at);
        runtime_.stepFrames(2, kFrame);
    }
    // Down at `from`, five moves of `step`, up where it got to.
    void dragFrom(glm::vec2 from, glm::vec2 step) {
        runtime_.input().touchBegan(0, from);
        runtime_.step(kFrame);
        glm::vec2 at = from;
        // A frame for each move keeps the positions apart, so they can be reported one by one.
        // From (900,500) with a step of (0,-40) the touch lifts at (900,300).
        for (int i = 0; i < 5; ++i) {
            at += step;
            runtime_.input().touchMoved(0, at);
            runtime_.step(kFrame);
        }
        runtime_.input().touchEnded(0, at);
        runtime_.stepFrames(2, kFrame);
    }
    // Gives "" when nothing was called. The calls are separated by spaces, in the order they came.
    std::string events() {
        return lua_->DoString("return table.concat(touchEvents, ' ')").at(0).asString();
    }
    void clearEvents() { lua_->DoString("touchEvents = {}"); }

    // The order of these members matters: the filter takes the hub, so the hub must be constructed
    // before it, and members are destroyed in reverse.
    engine::gui::Stage stage_{runtime_};
    engine::gesture::GestureHub hub_{runtime_};
    UiTouchFilter filter_{runtime_, hub_};
    std::shared_ptr<engine::gesture::TapRecogniser> tap_ =
        std::make_shared<engine::gesture::TapRecogniser>();
    std::shared_ptr<engine::gesture::PanRecogniser> pan_ =
        std::make_shared<engine::gesture::PanRecogniser>();
    engine::gui::Button* button_ = nullptr;
    int clicks_ = 0;
};

TEST_F(TouchDispatchTest, EveryFieldHoldsItsDefaultName) {
    // Scripts and stored scenes refer to these names, so field names and values are compared as
    // they are spelled in the code.
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"EventNameForTouch", "OnTouch"},
        {"EventNameMoveEnd", "OnMoveEnd"},
        {"EventGetGameCenterId", "GameCenterIdBack"},
        {"EventNameMoveBegin", "OnMoveBegin"},
        {"EventNameScaleChanged", "OnScaleChanged"},
        {"EventNameTouchUI", "OnTouchUI"},
        {"EventNameOnClickDepartmentArea", "OnClickDepartmentArea"},
        {"EventNameOnSetMapFinished", "OnSetMapFinished"},
        {"EventNameOnSeaNpc", "OnSeaNpc"},
        {"EventNameStopNpc", "StopNpc"},
        {"EventNameOnMove", "OnMove"},
    };
    // The document sets ScriptName and nothing else, which leaves the event names at their
    // defaults.
    makeMapRoot();
    for (const auto& [field, name] : defaults) {
        const std::string read = "return Util.GetTouchDispacher()." + std::string(field);
        EXPECT_EQ(lua_->DoString(read).at(0).asString(), name) << field;
    }
}

TEST_F(TouchDispatchTest, EachOperationCallsItsScriptFunctionWithItsArguments) {
    // An entry pairs a Lua call on the dispatcher with the one line the module should write.
    // dispaterTouchUI reports for a tap recogniser only; with a pan recogniser or nil the script
    // hears nothing. The racing event passes its object through and keeps the trailing nil, shown
    // as "2:object:1.5:nil".
    const std::vector<std::pair<const char*, const char*>> calls = {
        {"d:dispatcherTouch({x = 1, y = 2, z = 0})", "OnTouch:(1,2,0)"},
        {"d:dispaterMoveBegin({x = 3, y = 4, z = 0})", "OnMoveBegin:(3,4,0)"},
        {"d:dispaterOnMove({x = 5, y = 6, z = 0})", "OnMove:(5,6,0)"},
        {"d:dispatcherMoveEnd({x = 7, y = 8, z = 0})", "OnMoveEnd:(7,8,0)"},
        {"d:dispaterScaleChanged()", "OnScaleChanged"},
        {"d:DispaterTouchBegin({x = 9, y = 1, z = 0})", "OnTouchBegin:(9,1,0)"},
        {"d:DispaterTouchEnd({x = 2, y = 3, z = 0})", "OnTouchEnd:(2,3,0)"},
        {"d:dispaterTouchUI({x = 4, y = 5, z = 0}, TapRecogniser())", "OnTouchUI:(4,5,0)"},
        {"d:dispaterTouchUI({x = 4, y = 5, z = 0}, PanRecogniser())", ""},
        {"d:dispaterTouchUI({x = 4, y = 5, z = 0}, nil)", ""},
        {"d:dispaterOnClickDepartmentArea(12)", "OnClickDepartmentArea:12"},
        {"d:dispaterOnSetMapFinished(3, 1)", "OnSetMapFinished:3:1"},
        {"d:dispaterOnSeaNpc('npc7', true)", "OnSeaNpc:npc7:true"},
        {"d:dispaterStopNpc('npc8')", "StopNpc:npc8"},
        {"d:dospaterGameCenterId('u42')", "GameCenterIdBack:u42"},
        {"d:DispaterRacingEvent(2, d, 1.5, nil)", "DispaterRacingEvent:2:object:1.5:nil"},
    };
    makeMapRoot();
    // Stored as a global because the calls below run as separate chunks, where a local would be
    // lost.
    lua_->DoString("d = Util.GetTouchDispacher()");
    for (const auto& [call, expected] : calls) {
        clearEvents();
        lua_->DoString(call);
        EXPECT_EQ(events(), expected) << call;
    }
    clearEvents();
    // This operation hands back what the script returned, here twice the speed: 2.5 gives 5. It is
    // called natively so that the returned list can be examined.
    const std::vector<engine::lua::Value> speed =
        LuaTouchDispatcher::GetTouchDispacher()->ConvertRacingSpeed(2.5f);
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0].asNumber(), 5.0);
    EXPECT_EQ(events(), "ConvertRacingSpeed:2.5");
}

// Two ways of having nothing to call: a bound script that lacks the named function, and a
// component with no script at all. Both must return quietly, and ConvertRacingSpeed then gives an
// empty list.
TEST_F(TouchDispatchTest, OperationsWithoutAFunctionOrAScriptDoNothing) {
    LuaTouchDispatcher& bound = makeMapRoot(R"(, "EventNameForTouch": "NoSuchFunction")");
    bound.dispatcherTouch({1, 2, 0});
    engine::SceneObject& bare = engine::SceneObject::create("bare");
    auto& unbound = bare.addComponent<LuaTouchDispatcher>();
    unbound.dispatcherTouch({1, 2, 0});
    unbound.dispaterOnSeaNpc("npc", false);
    EXPECT_TRUE(unbound.ConvertRacingSpeed(1.0f).empty());
    EXPECT_EQ(events(), "");
}

// One tap and its full outcome: the expected text is the whole list of script calls, so an
// additional call to the map fails the case too.
struct TapCase {
    const char* what;
    glm::vec2 at;
    std::string expected;
    int clicks;
};

TEST_F(TouchDispatchTest, TapsOnTouchableUiReportOnTouchUiAndNeverReachTheMap) {
    // The script gets screen coordinates with y up, so a tap at stage y 170 arrives as 1080 - 170
    // = 910. The untouchable image behaves like the bare map, and the panel reports a UI touch
    // without a click.
    const std::vector<TapCase> cases = {
        {"on the button", kOnButton, "OnTouchUI:(200,910,0)", 1},
        {"on the opaque panel", kOnPanel, "OnTouchUI:(400,830,0)", 0},
        {"on an untouchable image", kOnHint, "OnTouch:(1100,930,0)", 0},
        {"on the bare map", kOnMap, "OnTouch:(900,500,0)", 0},
    };
    makeMapRoot();
    for (const auto& c : cases) {
        clearEvents();
        clicks_ = 0;
        tapAt(c.at);
        EXPECT_EQ(events(), c.expected) << c.what;
        EXPECT_EQ(clicks_, c.clicks) << c.what;
    }
}

// The press starts on the button and lifts on the panel around it, which cancels the click
// although the finger never left the UI.
TEST_F(TouchDispatchTest, AButtonIsClickedOnlyWhenTheTouchLiftsOnIt) {
    makeMapRoot();
    runtime_.input().touchBegan(0, kOnButton);
    runtime_.step(kFrame);
    runtime_.input().touchMoved(0, kOnPanel);
    runtime_.step(kFrame);
    runtime_.input().touchEnded(0, kOnPanel);
    runtime_.stepFrames(2, kFrame);
    EXPECT_EQ(clicks_, 0);
    EXPECT_EQ(button_->clickCount(), 0);
    // A plain tap afterwards still clicks, so the cancelled press left no state behind in the
    // button.
    tapAt(kOnButton);
    EXPECT_EQ(clicks_, 1);
}

// Withholding must not depend on someone being there to report to. The button gets its click,
// while the tap recogniser stays in Possible and holds no touch.
TEST_F(TouchDispatchTest, UiTouchesAreWithheldWithoutADispatcherToo) {
    tapAt(kOnButton);
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(tap_->state(), GestureState::Possible);
    EXPECT_EQ(tap_->touchCount(), 0);
    // The same tap is reported once a dispatcher exists, so the filter finds it without being set
    // up again.
    makeMapRoot();
    tapAt(kOnButton);
    EXPECT_EQ(events(), "OnTouchUI:(200,910,0)");
}

TEST_F(TouchDispatchTest, APanThatStartsOnUiMovesNothing) {
    makeMapRoot();
    // Across the panel's edge onto the map, far past the pan's threshold.
    std::vector<GestureState> seen;
    // If the pan had received the touch and then given up, this handler would have noted it. An
    // empty list means that the touch never got to it.
    pan_->setFailHandler([&](GestureRecogniser& g) { seen.push_back(g.state()); });
    // In screen y the panel ends at 780. The drag goes from 830 to 790, then 750 and on to 630, so
    // it leaves the panel with its second move and still belongs to the UI.
    dragFrom(kOnPanel, {0, -40});
    EXPECT_EQ(events(), "OnTouchUI:(400,830,0)");
    EXPECT_TRUE(seen.empty());
    // The same drag from the map is a pan.
    clearEvents();
    dragFrom(kOnMap, {0, -40});
    // The first move of 40 pixels already starts the pan, so the begin is reported at y 460 and
    // not at the point of touch, 500. Four moves follow, and the end repeats the last position.
    EXPECT_EQ(events(),
              "OnMoveBegin:(900,460,0) OnMove:(900,420,0) OnMove:(900,380,0) "
              "OnMove:(900,340,0) OnMove:(900,300,0) OnMoveEnd:(900,300,0)");
}

TEST_F(TouchDispatchTest, AStoredEventNameOverrideTakesTheTaps) {
    // The stored field replaces the default OnTouch. Both functions exist in the module, so the
    // text shows which name was used.
    LuaTouchDispatcher& dispatcher = makeMapRoot(R"(, "EventNameForTouch": "OnMapTapped")");
    EXPECT_EQ(dispatcher.EventNameForTouch, "OnMapTapped");
    tapAt(kOnMap);
    EXPECT_EQ(events(), "OnMapTapped:(900,500,0)");
}

// GetTouchDispacher searches for the map root and keeps what it finds, while luaTouch shows the
// kept pointer without searching. The steps go from nothing found, through kept, to destroyed and
// found anew.
TEST_F(TouchDispatchTest, TheDispatcherIsKeptOnceFoundAndLookedForAgainWhenGone) {
    EXPECT_EQ(LuaTouchDispatcher::GetTouchDispacher(), nullptr);
    EXPECT_TRUE(lua_->DoString("return Util.GetTouchDispacher() == nil").at(0).asBool());
    // A map root without the component finds nothing either.
    engine::SceneObject& plain = engine::SceneObject::create("mapMgr");
    EXPECT_EQ(LuaTouchDispatcher::GetTouchDispacher(), nullptr);
    // Removed so that the map root made next is the only object with this name.
    engine::destroyNow(plain);

    LuaTouchDispatcher& first = makeMapRoot();
    // Creating the component does not store it; the first GetTouchDispacher does.
    EXPECT_EQ(LuaTouchDispatcher::luaTouch(), nullptr);
    EXPECT_EQ(LuaTouchDispatcher::GetTouchDispacher(), &first);
    // Kept: found even where a lookup by path no longer would.
    first.sceneObject().setName("renamedMap");
    EXPECT_EQ(LuaTouchDispatcher::GetTouchDispacher(), &first);
    EXPECT_EQ(LuaTouchDispatcher::luaTouch(), &first);
    // Lua must see the same object through both accessors, so the kept pointer is shared between
    // the native side and the scripts.
    EXPECT_TRUE(lua_->DoString("return Util.GetTouchDispacher() == Util.luaTouch").at(0).asBool());
    EXPECT_EQ(lua_->DoString("return Util.GetTouchDispacher()").at(0).object<LuaTouchDispatcher>(),
              &first);

    // Once the object is destroyed the kept pointer must not be handed out any more. The lookup
    // first gives null, and then finds the second map root under the usual name.
    engine::destroyNow(first.sceneObject());
    EXPECT_EQ(LuaTouchDispatcher::GetTouchDispacher(), nullptr);
    LuaTouchDispatcher& second = makeMapRoot();
    EXPECT_EQ(LuaTouchDispatcher::GetTouchDispacher(), &second);
}

}  // namespace
}  // namespace city::test
