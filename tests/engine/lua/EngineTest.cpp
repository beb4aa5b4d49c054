/*
 * Tests the engine's scene, settings, input and timing as Lua scripts see them, with a real
 * Runtime that the tests advance by hand. The fixture installs the base scripts, binds scene and
 * settings, starts the scripts and creates one object named host. BeatTest adds a FrameDriver to
 * that host, which runs the Lua beats on a step, and RoutineTest registers ScriptRoutines there,
 * which resume waiting Lua functions. Input, deferred destruction and resumed routines show only
 * after runtime.step(), so tests often check both before and after one.
 */
#include "engine/lua/BaseScripts.h"
#include "engine/lua/FrameDriver.h"
#include "engine/lua/Lua.h"
#include "engine/lua/ScriptRoutines.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/PendingOperation.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "engine/settings/SettingsBindings.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::SceneObject;
using engine::lua::Error;
using engine::lua::State;

// An operation the test finishes by hand.
class ManualOperation : public engine::PendingOperation {
public:
    void finish() { complete(); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::lua::BaseScripts::install(state);
        // The bindings go in after install and before start, so they are in place when the scripts
        // start.
        engine::SceneBindings::bind(state);
        engine::SettingsBindings::bind(state, prefs);
        engine::lua::BaseScripts::start(state);
        host = &SceneObject::create("host");
    }

    engine::lua::Value eval(const std::string& chunk) {
        return std::move(state.doString(chunk)[0]);
    }
    std::string text(const std::string& chunk) { return eval(chunk).asString(); }

    // Members are destroyed in reverse order, so the Lua state goes first, while the runtime and
    // the settings it is bound to still exist. Keep state below both of them.
    engine::Runtime runtime;
    engine::SettingsStore prefs;
    State state;
    SceneObject* host = nullptr;
};

// Records what the bound Take function received; other tests use the type only as a name to hang
// their functions on.
struct Target {
    SceneObject* last = nullptr;
    bool gotNull = false;
};

TEST_F(EngineTest, DestroyedObjectArrivesAsNoneAndIsNullSeesIt) {
    Target target;
    state.classes().define<Target>("Target").staticFunction("Take", [&target](SceneObject* g) {
        target.last = g;
        target.gotNull = g == nullptr;
    });
    state.doString("keep = SceneObject.New('doomed') Target.Take(keep)");
    EXPECT_EQ(target.last->name(), "doomed");
    EXPECT_FALSE(eval("return IsNull(keep)").asBool());
    engine::destroyNow(*target.last);
    // The script passes the same userdata as before, which now arrives in C++ as a null pointer
    // rather than a stale one.
    state.doString("Target.Take(keep)");
    EXPECT_TRUE(target.gotNull);
    EXPECT_TRUE(eval("return IsNull(keep) and IsNull(nil) and not IsNull(SceneObject.Find('host'))")
                    .asBool());
    try {
        state.doString("return keep.placement", "=t");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "t:1: attempt to use a destroyed SceneObject");
    }
}

TEST_F(EngineTest, ObjectsComeBackFromScriptsAsNativeObjects) {
    auto results = state.doString("return SceneObject.Find('host'), SceneObject.New('gone'), 5");
    EXPECT_EQ(results[0].object<SceneObject>(), host);
    EXPECT_EQ(results[0].object<engine::Object>(), host);
    // Three outcomes to tell apart: a live object of another class throws, a value that is no
    // object, like 5, gives null, and a destroyed object gives null as well.
    EXPECT_THROW(results[0].object<engine::Placement>(), Error);
    EXPECT_EQ(results[2].object<SceneObject>(), nullptr);
    engine::destroyNow(*results[1].object<SceneObject>());
    EXPECT_EQ(results[1].object<SceneObject>(), nullptr);
}

TEST_F(EngineTest, SameObjectIsTheSameUserdataAndTheMostDerivedClass) {
    EXPECT_TRUE(eval("local a = SceneObject.Find('host') local b = a.placement.sceneObject "
                     "return rawequal(a, b)")
                    .asBool());
    EXPECT_EQ(
        text("return tostring(SceneObject.Find('host'):GetComponent('Placement')):match('^%a+')"),
        "Placement");
}

TEST_F(EngineTest, SceneObjectsAndPlacementsFromScripts) {
    // The child's world position is the parent's plus its own offset: (10, 0, 0) + (1, 2, 3) =
    // (11, 2, 3), although the root moved after the child was placed.
    std::string result = text(R"(
        local root = SceneObject.New('root')
        local child = SceneObject('child')
        child.placement:SetParent(root.placement, false)
        child.placement.localPosition = Vector3(1, 2, 3)
        root.placement.position = Vector3(10, 0, 0)
        child.tag = 'Player'
        local found = SceneObject.Find('/root/child')
        return child.name .. ' ' .. root.placement.childCount .. ' ' ..
            tostring(found.placement.position) .. ' ' .. SceneObject.FindByTag('Player').name ..
            ' ' .. tostring(root.placement:GetChild(0).sceneObject == child))");
    EXPECT_EQ(result, "child 1 (11.00, 2.00, 3.00) child true");
    // The scene keeps what the earlier chunk made, so child still carries the tag and is listed
    // before other.
    EXPECT_EQ(text("SceneObject.New('other').tag = 'Player' local all = "
                   "SceneObject.FindAllByTag('Player') "
                   "return #all .. all[1].name .. all[2].name"),
              "2childother");
    state.doString("SceneObject.Find('root'):SetActive(false)");
    EXPECT_FALSE(runtime.scene().findByPath("/root")->isActive());
    // An inactive object is invisible to SceneObject.Find, while the native findByPath still
    // returns it.
    EXPECT_TRUE(eval("return SceneObject.Find('root') == nil").asBool());
}

TEST_F(EngineTest, InstantiateAndDeferredDestroy) {
    state.doString(R"(
        original = SceneObject.New('tree')
        SceneObject.New('leaf').placement:SetParent(original.placement)
        copy = SceneObject.Instantiate(original, nil)
        Object.Destroy(original))");
    // Destroy takes effect at the end of the frame.
    EXPECT_TRUE(eval("return copy.placement.childCount == 1 and not IsNull(original)").asBool());
    runtime.step();
    EXPECT_TRUE(eval("return IsNull(original) and not IsNull(copy) and "
                     "copy.placement:GetChild(0).name == 'leaf' and not rawequal(copy, original)")
                    .asBool());
}

TEST_F(EngineTest, ObjectTemplatesInstantiateFromScripts) {
    engine::ObjectTemplate prefab(engine::SceneDocument::parse(
        R"({"objects": [{"name": "Ship", "tag": "Boat", "position": [1, 2, 3],
                         "children": [{"name": "Mast"}]}]})"));
    // Lua receives a raw pointer to the local prefab, so scripts may use it only while this test
    // runs.
    state.classes().define<Target>("Target").staticFunction(
        "Prefab", [&prefab]() -> engine::ObjectTemplate* { return &prefab; });
    EXPECT_EQ(text("local ship = Target.Prefab():Instantiate(SceneObject.Find('host').placement) "
                   "return ship.tag .. ' ' .. ship.placement:Find('Mast').name .. ' ' .. "
                   "tostring(ship.placement.localPosition) .. ' ' .. ship.placement.parent.name"),
              "Boat Mast (1.00, 2.00, 3.00) host");
}

TEST_F(EngineTest, FactsAndSettingsStore) {
    runtime.stepFrames(3, 0.25);
    EXPECT_EQ(
        text("return FrameTime.frame .. ' ' .. FrameTime.delta .. ' ' .. Display.width .. ' ' .. "
             "Host.platform"),
        "3 0.25 1920 0");
    state.doString(
        "FrameTime.scale = 0.5 SettingsStore.SetInt('lan', 7) SettingsStore.SetString('s', 'v')");
    EXPECT_EQ(runtime.frameTime().scale(), 0.5);
    EXPECT_EQ(prefs.getInt("lan"), 7);
    // The key none was not set, so GetInt returns the given default 4, which joins v to make v4.
    EXPECT_EQ(text("return SettingsStore.GetString('s') .. SettingsStore.GetInt('none', 4)"), "v4");
}

TEST_F(EngineTest, InjectedTouchesArriveWithTheNextFrame) {
    // Injected touches are held back until the next step. The move from (120, 45) to (130, 50)
    // then yields a delta of (10, 5).
    state.doString("Input.TouchBegan(3, 120, 45)");
    EXPECT_EQ(runtime.input().touchCount(), 0) << "not before the frame starts";
    runtime.step();
    ASSERT_EQ(runtime.input().touchCount(), 1);
    EXPECT_EQ(runtime.input().touch(0).fingerId, 3);
    EXPECT_EQ(runtime.input().touch(0).position, glm::vec2(120, 45));
    EXPECT_EQ(text("return tostring(Input.touchCount)"), "1");
    state.doString("Input.TouchMoved(3, 130, 50)");
    runtime.step();
    EXPECT_EQ(runtime.input().touch(0).phase, engine::TouchPhase::Moved);
    EXPECT_EQ(runtime.input().touch(0).deltaPosition, glm::vec2(10, 5));
    state.doString("Input.TouchEnded(3, 130, 50)");
    runtime.step();
    EXPECT_EQ(runtime.input().touch(0).phase, engine::TouchPhase::Ended);
    // An ended touch is still reported for one frame; this extra step removes it.
    runtime.step();
    EXPECT_EQ(text("return tostring(Input.touchCount)"), "0");
}

// Keys a device fed reach scripts the frame after, for one frame as down and
// up; keys a script presses reach native readers the same way.
TEST_F(EngineTest, KeysReachScriptsAndScriptPressesReachTheEngine) {
    // The three flags are joined as down, held and up, so truetruefalse means pressed in this
    // frame and held.
    const auto keyState = [&](const char* key) {
        return text(std::string("local k = KeyCode.") + key +
                    " return tostring(Input.GetKeyDown(k)) .. tostring(Input.GetKey(k)) .. "
                    "tostring(Input.GetKeyUp(k))");
    };
    runtime.input().keyPressed(engine::KeyCode::F1);
    EXPECT_EQ(keyState("F1"), "falsefalsefalse") << "not before the frame starts";
    runtime.step();
    EXPECT_EQ(keyState("F1"), "truetruefalse");
    EXPECT_EQ(keyState("Backquote"), "falsefalsefalse");
    runtime.step();
    EXPECT_EQ(keyState("F1"), "falsetruefalse");
    runtime.input().keyReleased(engine::KeyCode::F1);
    runtime.step();
    EXPECT_EQ(keyState("F1"), "falsefalsetrue");

    state.doString("Input.KeyPressed(KeyCode.Escape)");
    EXPECT_FALSE(runtime.input().key(engine::KeyCode::Escape));
    runtime.step();
    EXPECT_TRUE(runtime.input().keyDown(engine::KeyCode::Escape));
    state.doString("Input.KeyReleased(KeyCode.Escape)");
    runtime.step();
    EXPECT_TRUE(runtime.input().keyUp(engine::KeyCode::Escape));
    EXPECT_FALSE(runtime.input().key(engine::KeyCode::Escape));
}

TEST_F(EngineTest, AKeyCodeNoKeyHasIsAnError) {
    // The two extreme values fit a 32-bit int, so a range check on int alone would let them
    // through; the key code itself has to be checked.
    for (const char* call : {"Input.GetKey(-1)", "Input.GetKeyDown(10)", "Input.KeyPressed(99)",
                             "Input.KeyReleased(2147483647)", "Input.GetKeyUp(-2147483648)"}) {
        EXPECT_THROW(state.doString(call), std::exception) << call;
    }
    // Input takes effect at a step, so one must pass before it is certain that the refused presses
    // left no key held.
    runtime.step();
    for (int key = 0; key < static_cast<int>(engine::KeyCode::Count); ++key)
        EXPECT_FALSE(runtime.input().key(static_cast<engine::KeyCode>(key))) << key;
}

class BeatTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Without an owner a handler gets only the beat's values; with one, the owner comes first
        // as self, which is how the fixed handler finds its tag.
        state.doString(R"(
            log = {}
            UpdateBeat:Add(function(dt, unscaled) log[#log + 1] = 'update ' .. dt .. ' ' .. unscaled end)
            LateUpdateBeat:Add(function(dt) log[#log + 1] = 'late ' .. dt end)
            local owner = {tag = 'fixed'}
            FixedUpdateBeat:Add(function(self, dt) log[#log + 1] = self.tag .. ' ' .. dt end, owner))");
        driver = &host->addComponent<engine::lua::FrameDriver>();
        driver->start(state);
    }
    std::string logged() { return text("return table.concat(log, ', ')"); }
    engine::lua::FrameDriver* driver = nullptr;
};

TEST_F(BeatTest, BeatsRunInFrameOrderWithFrameTimes) {
    runtime.step(0.05);  // two fixed steps of 0.02 fit in 0.05
    EXPECT_EQ(logged(), "fixed 0.02, fixed 0.02, update 0.05 0.05, late 0.05");
    state.doString("log = {} UpdateBeat:Remove(UpdateBeat.handlers[1].fn)");
    // The first step left 0.01 unused (0.05 - 2 * 0.02); with this 0.01 the sum reaches 0.02 and
    // one fixed step runs.
    runtime.step(0.01);
    EXPECT_EQ(logged(), "fixed 0.02, late 0.01");
}

TEST_F(BeatTest, ErrorInABeatIsRaisedAsError) {
    state.doString("UpdateBeat:Add(function() error('beat failed') end)");
    // With no error handler set, the error reaches the caller of update(); after setErrorHandler
    // it goes to the callback during the step.
    EXPECT_THROW(driver->update(), Error);
    std::string seen;
    driver->setErrorHandler([&seen](const Error& e) { seen = e.what(); });
    runtime.step(0.01);
    EXPECT_NE(seen.find("beat failed"), std::string::npos) << seen;
}

class RoutineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Registration ties the routines to the host's placement, so they live only as long as
        // that object.
        routines = &engine::lua::ScriptRoutines::registerWith(state, host->placement());
        state.doString("log = {}");
    }
    std::string logged() { return text("return table.concat(log, ' ')"); }
    engine::lua::ScriptRoutines* routines = nullptr;
};

TEST_F(RoutineTest, WaitsFramesAndSeconds) {
    state.doString(R"(
        StartRoutine(function(name)
            log[#log + 1] = name .. FrameTime.frame
            WaitFrames(2)
            log[#log + 1] = 'f' .. FrameTime.frame
            WaitSeconds(0.5)
            log[#log + 1] = 's' .. FrameTime.frame
        end, 'start'))");
    // A routine runs at once up to its first wait, so start0 is logged before any step.
    EXPECT_EQ(logged(), "start0");
    runtime.step(0.1);
    EXPECT_EQ(logged(), "start0");
    runtime.step(0.1);
    EXPECT_EQ(logged(), "start0 f2");
    // The half second counts from frame 2: frames 3 to 6 add up to 0.4, and frame 7 brings it to
    // 0.5.
    for (int i = 0; i < 4; ++i)
        runtime.step(0.1);
    EXPECT_EQ(logged(), "start0 f2");
    runtime.step(0.1);
    EXPECT_EQ(logged(), "start0 f2 s7");
    EXPECT_EQ(routines->running(), 0u);
}

TEST_F(RoutineTest, WaitsForANativeOperationAndCanBeStopped) {
    auto op = std::make_shared<ManualOperation>();
    state.classes().define<ManualOperation>("ManualOperation").base<engine::PendingOperation>();
    state.classes().define<Target>("Target").staticFunction(
        "Op", [op] { return std::static_pointer_cast<engine::PendingOperation>(op); });
    // The second routine is still in its one-frame wait when StopRoutine hits it, so never is not
    // logged.
    state.doString(R"(
        StartRoutine(function() WaitDone(Target.Op()) log[#log + 1] = 'done' end)
        stopped = StartRoutine(function() WaitFrames(1) log[#log + 1] = 'never' end)
        StopRoutine(stopped))");
    runtime.stepFrames(3);
    EXPECT_EQ(logged(), "");
    op->finish();
    runtime.step();
    EXPECT_EQ(logged(), "done");
}

TEST_F(RoutineTest, CallbacksFromInsideARoutineRunOnTheMainState) {
    int total = 0;
    state.classes().define<Target>("Target").staticFunction(
        "Each", [&total](const engine::lua::LuaFunction& f) {
            // Lua functions are called here while a routine is running: 10 + 20 + 30 makes 60, and
            // the routine must still be able to go on and log after.
            for (int i = 1; i <= 3; ++i)
                total += f.callAs<int>(i);
        });
    state.doString(R"(
        StartRoutine(function()
            WaitFrames(1)
            Target.Each(function(i) return i * 10 end)
            log[#log + 1] = 'after'
        end))");
    runtime.step();
    EXPECT_EQ(total, 60);
    EXPECT_EQ(logged(), "after");
}

TEST_F(RoutineTest, RoutinesEndWithTheirHostAndErrorsReachTheHandler) {
    std::string seen;
    routines->setErrorHandler([&seen](const Error& e) { seen = e.what(); });
    // The error happens after a wait, so it is raised in a later step and not from doString; it
    // goes to the handler.
    state.doString("StartRoutine(function() WaitFrames(1) error('inside routine') end)");
    runtime.step();
    EXPECT_NE(seen.find("inside routine"), std::string::npos) << seen;
    state.doString(
        "StartRoutine(function() while true do WaitFrames(1) log[#log + 1] = 'tick' end end)");
    runtime.step();
    // Destroying the host ends its routines, so the two later frames add no tick. From here host
    // points to no live object, and logged() works because it needs only the Lua state.
    engine::destroyNow(*host);
    runtime.stepFrames(2);
    EXPECT_EQ(logged(), "tick");
}

}  // namespace
