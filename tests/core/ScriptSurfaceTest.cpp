/*
 * Runs Lua snippets in a real interpreter to check what scripts can see and change in the core:
 * constants, helpers, lists, pools, timers, worker notifications, managers and tweens. The fixture
 * builds the Lua state on top of the core runtime. Simple cases are tables of an expression and
 * its expected text. Where C++ objects are involved, a snippet returns a function, which the test
 * then calls with pointers to them. Snippets leave values in Lua globals when a later expression
 * has to read them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "CoreFixture.h"
#include "core/CoreBindings.h"
#include "core/config/AppConst.h"
#include "core/pools/ObjectPoolManager.h"
#include "core/startup/ManagerName.h"
#include "core/startup/NotiConst.h"
#include "core/startup/Services.h"
#include "core/startup/View.h"
#include "core/threads/ThreadManager.h"
#include "core/timers/TimerManager.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/lua/NativeModules.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderBindings.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneObject.h"
#include "resources/ResourceBindings.h"

namespace city::test {
namespace {

using engine::lua::Error;

// Scripts see the core through the real interpreter and binding layer.
class ScriptSurfaceTest : public CoreFixture {
protected:
    // The native modules and base scripts go in first, then the bindings; start runs last, when
    // the bound types are already there for scripts to use.
    ScriptSurfaceTest() {
        engine::lua::NativeModules::open(state_.raw());
        engine::lua::BaseScripts::install(state_);
        engine::SceneBindings::bind(state_);
        engine::AssetBindings::bind(state_);
        engine::RenderBindings::bind(state_);
        CoreBindings::bind(state_);
        engine::lua::BaseScripts::start(state_);
    }
    // The channel code is static and would carry over into the next test.
    ~ScriptSurfaceTest() override { AppConst::setChannelCode(0); }

    // Evaluates one expression and gives its tostring text, so nil arrives as "nil". Only the
    // first of several results counts, because tostring ignores the others; cases that need more
    // use select or table.concat. Statements have to be wrapped in a function that is called at
    // once.
    std::string text(const std::string& expression) {
        return state_.doString("return tostring(" + expression + ")").at(0).asString();
    }

    // As a member of the derived class this is destroyed before the base destructor runs, so the
    // interpreter lets go of scene objects while the runtime is still alive.
    engine::lua::State state_;
};

TEST_F(ScriptSurfaceTest, AppConstReadsTheChannelAndWritesOnlyItsSettableValues) {
    // With code 1010, scripts read 20 as the channel and 10 as UsePelloroSdk.
    AppConst::setChannelCode(1010);
    const std::pair<const char*, const char*> reads[] = {
        {"AppConst.Channel", "20"},         {"AppConst.UsePelloroSdk", "10"},
        {"AppConst.AppVersion", "4251"},    {"AppConst.AssetDir", "StreamingAssets"},
        {"AppConst.LuaBundleMode", "true"}, {"AppConst.GetSupportLanguage()", "kor"},
        {"AppConst.TimerInterval", "1"},    {"AppConst.ExAssetDir", "ExAssets"},
    };
    for (const auto& [expression, expected] : reads)
        EXPECT_EQ(text(expression), expected) << expression;

    // The writes land in the C++ statics, which are read back directly. A value that is not
    // settable raises a Lua error, which doString turns into an exception.
    state_.doString("AppConst.UserId = 'u1'; AppConst.SocketPort = 9000");
    EXPECT_EQ(AppConst::UserId, "u1");
    EXPECT_EQ(AppConst::SocketPort, 9000);
    EXPECT_THROW(state_.doString("AppConst.AppVersion = 1"), Error);
    // These statics outlive the Lua state, so they are emptied by hand.
    AppConst::UserId.clear();
    AppConst::SocketPort = 0;
}

TEST_F(ScriptSurfaceTest, UtilConvertsScriptValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"Util.Int(2.5)", "2"},
        {"Util.Int(3.5)", "4"},
        {"Util.Int('42')", "42"},
        {"string.format('%.3f', Util.Float('2.675'))", "2.670"},
        {"Util.Uid('player_12_345')", "345"},
        {"Util.md5('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"Util.ConvertToUtf8Str('\\195\\169')", "%C3%A9"},
        {"GlobalFunc.SecondToTime(360000)", "100:00:00"},
        {"GlobalData.GetRoleState('Skill')", "8"},
        {"GlobalData.GetRoleState(nil)", "0"},
        {"GlobalData.GetRoleState()", "0"},
        {"Util.GetObjectFromDict({a = 'x'}, 'a')", "x"},
        {"Util.ListString().Count", "0"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(text(expression), expected) << expression;
    // A string has to hold a whole number, with no rounding as there is for 2.5. A key that is not
    // in the dictionary is an error too, and not nil.
    EXPECT_THROW(state_.doString("return Util.Int('4.5')"), Error);
    EXPECT_THROW(state_.doString("return Util.GetObjectFromDict({a = 1}, 'b')"), Error);
}

// Where two overloads both take the arguments, the one registered first runs:
// integers pick the integer Random (max excluded) over the float one, and one
// address picks the two-result split over the out-parameter form.
TEST_F(ScriptSurfaceTest, TheFirstRegisteredOfTwoFittingOverloadsWins) {
    // Bound here and not in the fixture, so the other tests run without these bindings.
    ResourceBindings::bind(state_);
    // The integer Random(2, 3) can only give 2; the float one would almost surely give something
    // else within twenty draws, and that value would then show in the failure. For the split, one
    // argument gives two results. Passing nil for the three out-parameters selects the other form,
    // which also returns the part after the dollar sign. The parts come back in lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"(function() for _ = 1, 20 do local r = Util.Random(2, 3) "
         "if r ~= 2 then return r end end return 'always 2' end)()",
         "always 2"},
        {"(function() local r = Util.Random(0.25, 0.5) return r >= 0.25 and r <= 0.5 end)()",
         "true"},
        {"select('#', Util.ParseBundleAssetURI('UI/Atlas@Frame$Corner'))", "2"},
        {"table.concat({Util.ParseBundleAssetURI('UI/Atlas@Frame$Corner')}, ' ')",
         "ui/atlas atlas@frame"},
        {"table.concat({Util.ParseBundleAssetURI('UI/Atlas@Frame$Corner', nil, nil, nil)}, ' ')",
         "ui/atlas atlas@frame corner"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(text(expression), expected) << expression;
}

// The list starts as a, b, a, and Remove drops the first a only, leaving b, a. ListStringToList
// makes a separate list: adding c brings the copy to 3 entries, while the original stays at 2 and
// does not find c. Item indexes start at 0, unlike in Lua tables. set_Item accepts a key that is
// not there yet.
TEST_F(ScriptSurfaceTest, ListsAndDictionariesChangeInPlace) {
    state_.doString(R"(
        list = Util.ListString()
        list:Add("a") list:Add("b") list:Add("a")
        list:Remove("a")
        copy = Util.ListStringToList(list)
        copy:Add("c")
        names = Util.NewStringDict()
        names:Add("k", "v")
        names:set_Item("k2", "v2")
        counts = Util.NewIntDict()
        counts:Add("n", 3)
        fromTable = Util.ListStringToList({"x", "y"})
    )");
    const std::pair<const char*, const char*> cases[] = {
        {"list.Count", "2"},
        {"list:get_Item(0) .. list:get_Item(1)", "ba"},
        {"copy.Count", "3"},
        {"list:IndexOf('c')", "-1"},
        {"Util.GetObjectFromDict(names, 'k2')", "v2"},
        {"Util.GetObjectFromDict(counts, 'n') + 1", "4"},
        {"names:ContainsKey('k')", "true"},
        {"fromTable:get_Item(1)", "y"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(text(expression), expected) << expression;
    // Add refuses a key that exists, and index 2 is one past the end of a list of two.
    EXPECT_THROW(state_.doString("names:Add('k', 'again')"), Error);
    EXPECT_THROW(state_.doString("return Util.GetObjectFromDict(counts, 'missing')"), Error);
    EXPECT_THROW(state_.doString("return list:get_Item(2)"), Error);
}

// The pool starts with one object and may hold two, so b makes it grow and c is nil. After a is
// released, Get returns it, and the comparison in Lua shows that both handles stand for the same
// object.
TEST_F(ScriptSurfaceTest, ScriptsUsePoolsThroughTheManager) {
    engine::SceneObject& host = engine::SceneObject::create("GameManager");
    auto& pools = host.addComponent<ObjectPoolManager>();
    engine::SceneObject& prefab = engine::SceneObject::create("Coin");
    auto use = state_
                   .doString(R"(
        return function(pools, prefab)
            local pool = pools:CreatePool("coins", 1, 2, prefab)
            local a = pool:GetNextAvailableObject()
            local b = pool:GetNextAvailableObject()
            local c = pool:GetNextAvailableObject()
            pools:Release("coins", a)
            return pool.poolSize, c == nil, pools:Get("coins") == a
        end)")
                   .at(0)
                   .asFunction();
    auto results = use.call(&pools, &prefab);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].asInteger(), 2);
    EXPECT_TRUE(results[1].asBool());
    EXPECT_TRUE(results[2].asBool());
}

// No frame is stepped after the timer is added, so the ticks come from the Run calls alone. The
// first two count; the third comes after info.stop is set and must not. Both the script's own
// counter and info.tick end at 2.
TEST_F(ScriptSurfaceTest, ScriptTimerTargetsTick) {
    engine::SceneObject& host = engine::SceneObject::create("GameManager");
    auto& timers = host.addComponent<TimerManager>();
    step();
    auto add = state_
                   .doString(R"(
        target = { ticks = 0 }
        function target:TimerUpdate() self.ticks = self.ticks + 1 end
        return function(timers)
            info = TimerInfo.New("target", target)
            timers:AddTimerEvent(info)
        end)")
                   .at(0)
                   .asFunction();
    add.call(&timers);
    timers.Run();
    timers.Run();
    // This works from a separate snippet because info was left as a global.
    state_.doString("info.stop = true");
    timers.Run();
    EXPECT_EQ(text("target.ticks"), "2");
    EXPECT_EQ(text("info.tick"), "2");
}

TEST_F(ScriptSurfaceTest, WorkerNotificationsReachScriptCallbacks) {
    engine::SceneObject& host = engine::SceneObject::create("GameManager");
    auto& threads = host.addComponent<ThreadManager>();
    step();
    auto add = state_
                   .doString(R"(
        heard = {}
        return function(threads)
            local ev = ThreadEvent.New()
            ev.Key = "UpdateExtract"
            ev.evParams = {"a"}
            threads:AddEvent(ev, function(data)
                heard[#heard + 1] = data.evName
                kept = data
            end)
        end)")
                   .at(0)
                   .asFunction();
    add.call(&threads);
    // The worker needs real time and the callback needs frames, so the loop does both, for up to
    // 5000 turns. If nothing arrives, the check below fails instead of the test hanging.
    for (int i = 0; i < 5000 && text("#heard") == "0"; ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The event was queued with the key "UpdateExtract", yet the notification carries the download
    // name.
    EXPECT_EQ(text("heard[1]"), NotiConst::UPDATE_DOWNLOAD);
    // A notification a script keeps stays readable after its frame.
    step(2);
    EXPECT_EQ(text("kept.evName"), NotiConst::UPDATE_DOWNLOAD);
}

// Writes down every message it hears as "name:body".
struct ListeningView : View {
    // describe turns the body into text, so the number 3 is recorded as "3".
    void onMessage(const Message& message) override {
        heard.push_back(message.name() + ":" + Message::describe(message.body()));
    }
    std::vector<std::string> heard;
};

// The view hears "there" through the facade, but not "again", which is sent after RemoveMessage.
// "Direct" reaches it by a plain OnMessage call without any registration. The pool starts with two
// coins and one is handed out, so the idle stack reads as a Lua table with a single entry that is
// not the handed one. HasCommand is false for Hello, because a listening view is not a command.
TEST_F(ScriptSurfaceTest, BasesPoolsTimersAndNotificationsShowTheirNamedMembers) {
    engine::SceneObject& host = engine::SceneObject::create("GameManager");
    auto& view = host.addComponent<ListeningView>();
    auto& pools = host.addComponent<ObjectPoolManager>();
    engine::SceneObject& prefab = engine::SceneObject::create("Coin");
    auto use = state_
                   .doString(R"(
        return function(view, pools, prefab)
            local facade = view.facade
            view:RegisterMessage(view, {"Hello"})
            facade:SendMessageCommand("Hello", "there")
            view:RemoveMessage(view, {"Hello"})
            facade:SendMessageCommand("Hello", "again")
            view:OnMessage(Message.New("Direct", 3))
            local pool = pools:CreatePool("coins", 2, 3, prefab)
            local handed = pool:GetNextAvailableObject()
            local idle = pool.availableObjStack
            local target = {TimerUpdate = function() end}
            local info = TimerInfo.New("coin", target)
            local data = NotiData.New("UpdateProgress", "1.00 kb/s")
            return pool.poolObjectPrefab == prefab, pool.poolRoot.sceneObject.name, #idle,
                   idle[1] ~= handed, info.target == target, data.evName, data.evParam,
                   facade:HasCommand("Hello")
        end)")
                   .at(0)
                   .asFunction();
    // ListeningView has no binding of its own here, so it is passed as its base type View.
    auto results = use.call(static_cast<View*>(&view), &pools, &prefab);
    ASSERT_EQ(results.size(), 8u);
    EXPECT_TRUE(results[0].asBool()) << "poolObjectPrefab";
    EXPECT_EQ(results[1].asString(), "ObjectPool") << "poolRoot";
    EXPECT_EQ(results[2].asInteger(), 1) << "availableObjStack";
    EXPECT_TRUE(results[3].asBool());
    EXPECT_TRUE(results[4].asBool()) << "TimerInfo.target";
    EXPECT_EQ(results[5].asString(), "UpdateProgress");
    EXPECT_EQ(results[6].asString(), "1.00 kb/s");
    EXPECT_FALSE(results[7].asBool());
    EXPECT_EQ(view.heard, (std::vector<std::string>{"Hello:there", "Direct:3"}));
}

// The managers of the layers above come by the names they are registered
// under; the core's own by their type, whatever name they were added with.
TEST_F(ScriptSurfaceTest, BasePropertiesReachTheRegisteredManagers) {
    engine::SceneObject& host = engine::SceneObject::create("GameManager");
    auto& view = host.addComponent<ListeningView>();
    const std::pair<const char*, const char*> byName[] = {
        {"LuaManager", ManagerName::Lua},
        {"ResManager", ManagerName::Resource},
        {"NetManager", ManagerName::Network},
        {"SoundManager", ManagerName::Sound},
    };
    // The lookup by name does not depend on the type, so ObjectPoolManager components can be
    // registered under all four names.
    for (const auto& [property, name] : byName)
        Services::add(name, host.addComponent<ObjectPoolManager>());
    auto& timers = host.addComponent<TimerManager>();
    auto& threads = host.addComponent<ThreadManager>();
    // This pool manager is registered after the four above, so a lookup by type must not return
    // it.
    auto& pools = host.addComponent<ObjectPoolManager>();
    Services::add("Timers", timers);
    Services::add("Threads", threads);
    Services::add("Pools", pools);
    // The manager a script reads through the view's property, or null for nil.
    auto read = [&](const char* property) -> engine::Object* {
        // Builds a small getter function for the property, so that the view can be passed in as an
        // argument.
        auto results =
            state_.doString(std::string("return function(b) return b.") + property + " end")
                .at(0)
                .asFunction()
                .call(static_cast<View*>(&view));
        return results.at(0).isNil() ? nullptr : results.at(0).object<engine::Object>();
    };
    for (const auto& [property, name] : byName)
        EXPECT_EQ(read(property), Services::find(name)) << property;
    EXPECT_EQ(read("TimerManager"), &timers);
    EXPECT_EQ(read("ThreadManager"), &threads);
    EXPECT_NE(read("ObjectPoolManager"), &pools)
        << "the first pool manager added answers for the type";
    EXPECT_EQ(read("ObjectPoolManager"), Services::get<ObjectPoolManager>());
    // A removed name makes the property nil; an old pointer must not linger in the view.
    Services::remove(ManagerName::Sound);
    EXPECT_EQ(read("SoundManager"), nullptr);
}

// The single loaders give nil, while LoadAllAsset gives an empty table whose length can be taken.
// The Car in the scene shows that a live object of the same name is not taken for an asset.
TEST_F(ScriptSurfaceTest, LooseResourceLoadersFindNothingInBundleMode) {
    engine::SceneObject::create("Car");
    const std::pair<const char*, const char*> cases[] = {
        {"Util.LoadAsset('Model/Car', false, 'BundleResources')", "nil"},
        {"#Util.LoadAllAsset('Model/Car', true, 'BundleResources')", "0"},
        {"Util.LoadSubAsset('Model/Car', 'Car', false, 'BundleResources')", "nil"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(text(expression), expected) << expression;
}

// DOKill with true finishes the tweens instead of dropping them: the mover stands at (4, 0, 0)
// though no frame was stepped, and the callback has run once. The result 2 counts the move and the
// scale. isActive comes after DOKill in the return list, and the test relies on that order to see
// the tween already ended.
TEST_F(ScriptSurfaceTest, TweenShortcutsReturnTweensScriptsCanEnd) {
    engine::SceneObject& mover = engine::SceneObject::create("mover");
    auto run = state_
                   .doString(R"(
        return function(t)
            moved = 0
            local tween = Util.DOMove(t, Vector3(4, 0, 0), 1, function() moved = moved + 1 end)
            Util.DOScale(t, Vector3(2, 2, 2), 1)
            return tween, Util.DOKill(t, true), tween.isActive
        end)")
                   .at(0)
                   .asFunction();
    auto results = run.call(&mover.placement());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[1].asInteger(), 2);
    EXPECT_FALSE(results[2].asBool());
    EXPECT_EQ(mover.placement().position(), glm::vec3(4, 0, 0));
    EXPECT_EQ(text("moved"), "1");
}

TEST_F(ScriptSurfaceTest, CameraSizeTweenTakesABoundCamera) {
    engine::SceneObject& eye = engine::SceneObject::create("eye");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.setOrthographicSize(5.0f);
    auto zoom = state_
                    .doString(R"(
        return function(camera)
            updates = 0
            return Util.DOOrthoSize(camera, 9, 1, function() updates = updates + 1 end)
        end)")
                    .at(0)
                    .asFunction();
    ASSERT_EQ(zoom.call(&camera).size(), 1u);
    // 30 frames of 1/60 s are half of the one-second tween, so the size is about midway between 5
    // and 9, at 7.
    step(30, 1.0 / 60.0);
    EXPECT_NEAR(camera.orthographicSize(), 7.0f, 0.1f);
    // 70 frames in total are about 1.17 s, past the end, so the size must rest exactly on 9 and
    // not overshoot.
    step(40, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(camera.orthographicSize(), 9.0f);
    // More than 30 calls show that the function runs as the tween advances, and not just once at
    // its end.
    EXPECT_GT(std::stoi(text("updates")), 30);
}

TEST_F(ScriptSurfaceTest, ClearMemoryCollectsTheScriptHeap) {
    // Clearing the global leaves 20000 small tables unreachable, which gives the collection
    // something to free.
    state_.doString("garbage = {} for i = 1, 20000 do garbage[i] = {i} end garbage = nil");
    const size_t before = state_.memoryInUse();
    state_.doString("Util.ClearMemory()");
    EXPECT_LT(state_.memoryInUse(), before);
}

}  // namespace
}  // namespace city::test
