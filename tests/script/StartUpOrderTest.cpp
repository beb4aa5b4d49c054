/*
 * Runs the start-up of the first scene and checks its order from the captured log. The fixture
 * packs an update script and a main script into bundles and places the start component; settling
 * frames then lets the update script run. That script does not signal that resources are ready, so
 * the tests call OnResourceInited themselves to begin the main phase. story() reduces the log to
 * the lines of interest, and its size also serves as a progress counter. Further tests cover
 * restarting or closing the interpreter, scene scripts that wait for the main phase, and the
 * duplicate checks of the static registries.
 */
#include "assembly/GameApp.h"
#include "core/config/AppConst.h"
#include "core/startup/GameManager.h"
#include "core/startup/Main.h"
#include "core/startup/Services.h"
#include "engine/lua/FrameDriver.h"
#include "net/Event.h"
#include "net/EventTarget.h"
#include "resources/BundleFixture.h"
#include "script/LuaBehaviour.h"
#include "script/LuaManager.h"
#include "script/MyLuaBehaviour.h"

namespace city::test {
namespace {

// Logs the resource-ready event when the game manager delivers it.
class ReadyListener : public Mina::EventTarget {
public:
    // The event is tied to a method name, which findEventMethod below turns into a callable. The
    // destructor has to take the registration back, since it refers to this object.
    ReadyListener() { Mina::Event::registerIn("onResourceInitFinish", *this, "OnReady"); }
    ~ReadyListener() override { Mina::Event::deregisterIn(*this); }
    Method findEventMethod(std::string_view name) const override {
        if (name != "OnReady") return {};
        return method<ReadyListener>([](ReadyListener&, const Mina::EventArgs& args) {
            engine::log::info("ready event with {} arguments", args.size());
        });
    }
};

// The first scene of a package: the start-up component, the manager host, a
// splash and the GUI camera; an update script and a main script in bundles.
class StartUpOrderTest : public BundleFixture {
protected:
    // The order matters: the app is installed first, then the bundles and the splash are made, and
    // the start component is added last, so that what start-up reads is there when it begins.
    StartUpOrderTest() {
        GameApp::install();
        writeSource("Update/Patcher.lua", R"(
            function Main(language)
                print_log("patcher main", language)
                LuaHelper.GetResManager():Initialize("StreamingAssets", function()
                    print_log("patcher ready")
                end)
            end)");
        // mainRuns is a global that grows with each run of the file, not with each call of a
        // function in it. Printed by the functions, it shows how often the file was run in this
        // interpreter, and it starts again at 1 in a new one.
        writeSource("Main.lua", R"(
            mainRuns = (mainRuns or 0) + 1
            function Main() print_log("main.lua main", mainRuns) end
            function OnApplicationFocus(focused) print_log("focus", focused, mainRuns) end
            function OnApplicationPause(paused) print_log("pause", paused, mainRuns) end
            function OnApplicationQuit() print_log("quit", mainRuns) end)");
        build(R"({
            "lua/lua_update": [{"file": "Update/Patcher.lua", "name": "Patcher.lua.bytes", "type": "text"}],
            "lua/lua": [{"file": "Main.lua", "name": "Main.lua.bytes", "type": "text"}]})");
        splash_ = engine::Ref<engine::SceneObject>(engine::SceneObject::create("Splash"));
        splash_->setTag("Splash");
        engine::SceneObject::create("Start").addComponent<Main>();
    }

    GameManager* game() { return Services::get<GameManager>(); }
    // Returns as soon as the text is anywhere in the log, including from an earlier phase, and
    // gives up quietly after the given number of frames. The expectation that follows at the
    // caller reports a timeout.
    void settleUntil(const std::string& text, int frames = 30) {
        for (int i = 0; i < frames && !log_->contains(text); ++i)
            settle();
    }
    // The captured lines from `first` on, those that matter here.
    std::vector<std::string> story() const {
        static const char* const kMarks[] = {"patcher main",  "patcher ready", "Initialize OK!!!",
                                             "main.lua main", "ready event",   "focus",
                                             "pause",         "quit"};
        std::vector<std::string> lines;
        // A line counts when it starts with a mark. No mark is the beginning of another, so a line
        // is taken once at most, and the log's order is kept.
        for (const std::string& line : log_->texts())
            for (const char* mark : kMarks)
                if (line.rfind(mark, 0) == 0) lines.push_back(line);
        return lines;
    }

    // As members, the capture and then the listener exist before the constructor body runs, so
    // nothing logged by start-up is missed.
    engine::log::ScopedCapture log_;
    ReadyListener listener_;
    // Turns false when the splash object is destroyed, which is how a test sees it go.
    engine::Ref<engine::SceneObject> splash_;
};

TEST_F(StartUpOrderTest, UpdateScriptThenMainScriptThenTheReadyEvent) {
    settleUntil("patcher ready");
    const std::string patcher = "patcher main    " + AppConst::GetDefaultLanguage();
    ASSERT_EQ(story(), (std::vector<std::string>{patcher, "patcher ready"}));
    EXPECT_FALSE(splash_) << "the splash goes once the update script runs";
    EXPECT_NE(host_->getComponent<engine::lua::FrameDriver>(), nullptr);

    // Both changes come while only the update script has run. The main script, which defines the
    // handlers, is not loaded yet, so the story must stay at two lines.
    runtime_.setFocus(false);
    runtime_.setPaused(true);
    EXPECT_EQ(story().size(), 2u) << "nothing is forwarded before the main script runs";
    EXPECT_FALSE(GameManager::initialize);

    // Stands for the signal that the resources are ready. The update script of this fixture never
    // gives it, which leaves the test free to look at the state in between.
    game()->OnResourceInited();
    settleUntil("ready event");
    EXPECT_EQ(story(),
              (std::vector<std::string>{patcher, "patcher ready", "Initialize OK!!!",
                                        "main.lua main    1", "ready event with 0 arguments"}));
    EXPECT_TRUE(GameManager::initialize);
    // The driver was already there after the update phase, so a main phase that added its own
    // would make this 2 and run the frame functions twice.
    EXPECT_EQ(host_->getComponents<engine::lua::FrameDriver>().size(), 1u)
        << "the per-frame driver is started once";

    runtime_.setFocus(true);
    runtime_.setPaused(false);
    runtime_.quit();
    const std::vector<std::string> lines = story();
    const std::vector<std::string> tail(lines.end() - 3, lines.end());
    // The first number is the flag, passed as 1 or 0, and the second is mainRuns. The main phase
    // ran the file once, so the focus, pause and quit calls see 2, 3 and 4.
    EXPECT_EQ(tail, (std::vector<std::string>{"focus    1    2", "pause    0    3", "quit    4"}))
        << "Main.lua runs again before each call";
}

TEST_F(StartUpOrderTest, ASecondSignalRepeatsTheMainPhase) {
    settleUntil("patcher ready");
    game()->OnResourceInited();
    settleUntil("ready event");
    game()->OnResourceInited();
    // The log already holds "ready event" from the first signal, so waiting for that text would
    // return at once. A fixed number of frames gives the second phase time to run.
    settle(10);
    int mains = 0;
    for (const std::string& line : story())
        mains += line.rfind("main.lua main", 0) == 0;
    EXPECT_EQ(mains, 2);
    // The count of 2 shows that the second phase ran the file again in the same interpreter, where
    // the global had survived.
    EXPECT_TRUE(log_->contains("main.lua main    2"));
}

TEST_F(StartUpOrderTest, StartingOverRunsTheUpdateScriptInANewInterpreter) {
    // Natively, and from the update script itself (its own interpreter ends).
    const std::function<void(LuaManager&)> startOver[] = {
        [this](LuaManager&) { game()->CheckExtractResource(); },
        [](LuaManager& host) {
            // Here the request comes from a chunk of the interpreter that is to be replaced. The
            // assignment after it still belongs to the old interpreter, so leftover must be nil
            // afterwards as well.
            host.DoString("LuaHelper.GetGameManager():CheckExtractResource(); leftover = 2");
        },
    };
    // The first start logs two lines, and each new start adds two, so the rounds wait for 4 and
    // then 6. Counting is needed because the texts themselves are in the log from the first start.
    std::size_t lines = 2;
    for (const auto& start : startOver) {
        settleUntil("patcher ready");
        auto* host = Services::get<LuaManager>();
        ASSERT_NE(host, nullptr);
        host->DoString("leftover = true");
        start(*host);
        lines += 2;
        for (int i = 0; i < 30 && story().size() < lines; ++i)
            settle();
        EXPECT_EQ(story().size(), lines) << "patcher main and ready once more";
        // A global set before the restart is gone, so the update script ran in a new interpreter
        // and not again in the old one.
        EXPECT_TRUE(host->DoString("return leftover").at(0).isNil());
        EXPECT_EQ(host_->getComponents<engine::lua::FrameDriver>().size(), 1u);
    }
}

// Deleting an interpreter while one of its own functions is running would pull the stack from
// under the call. Requests made by a script are therefore carried out only after the call has
// returned, and of several in one call the first restart decides.
TEST_F(StartUpOrderTest, ScriptsCloseOrRestartTheHostOnceTheirCallReturned) {
    settleUntil("patcher ready");
    auto* host = Services::get<LuaManager>();
    ASSERT_NE(host, nullptr);
    engine::lua::State* first = host->lua();
    // Asks for a restart, a close and another restart in one chunk, then sets a global to prove
    // that the chunk ran to its end.
    host->DoString(
        "local host = LuaHelper.GetLuaManager(); host:InitPatcher(); host:Close(); "
        "host:InitPatcher(); leftover = 'ran on'");
    EXPECT_EQ(host->lua(), first) << "the calling interpreter stays for its call";
    EXPECT_EQ(host->DoString("return leftover").at(0).asString(), "ran on");
    for (int i = 0; i < 30 && story().size() < 4; ++i)
        settle();
    // The loop stops at the fourth line. These extra frames would let a second restart show up as
    // further lines.
    settle(5);
    EXPECT_EQ(story().size(), 4u) << "the update script ran once more, for the first request";
    ASSERT_NE(host->lua(), nullptr);
    EXPECT_TRUE(host->DoString("return leftover").at(0).isNil()) << "in a new interpreter";
    EXPECT_EQ(host_->getComponents<engine::lua::FrameDriver>().size(), 1u);

    // This host never had an interpreter of its own. It has no name that Lua could look up, so the
    // script returns a function and the test hands the object to it.
    auto& unstarted = engine::SceneObject::create("Other").addComponent<LuaManager>();
    auto restart = host->DoString("return function(m) m:InitPatcher() end").at(0).asFunction();
    EXPECT_THROW(restart.call(&unstarted), engine::lua::Error)
        << "a script does not start a second host";

    host->DoString("LuaHelper.GetLuaManager():Close(); after = true");
    // Close has been asked for, yet the interpreter still answers here; it goes with the next
    // settled frame, together with the frame driver.
    EXPECT_TRUE(host->DoString("return after").at(0).asBool());
    settle();
    EXPECT_EQ(host->lua(), nullptr);
    EXPECT_EQ(host_->getComponent<engine::lua::FrameDriver>(), nullptr);
}

// Script components placed in the first scene, which wakes before the
// interpreter: a bound script object from a bundle the main phase opens, and
// a panel module defined by the main script. One of them is switched off
// while it waits.
class FirstSceneScriptsTest : public StartUpOrderTest {
protected:
    // Replaces Main.lua and builds again with a third bundle for the scene script. The base
    // constructor has already placed the start component, but no frame is settled between the two.
    // The components are placed in the order in which their hooks are expected later.
    FirstSceneScriptsTest() {
        // The list survives a second run of this file because an existing one is kept. A hook that
        // ran twice would therefore show up as an extra entry.
        writeSource("Main.lua", R"(
            hooks = hooks or {}
            local function note(text) hooks[#hooks + 1] = text end
            PromptPanel = {}
            function PromptPanel.Awake(go) note("panel Awake " .. go.name) end
            function PromptPanel.Start() note("panel Start") end
            function Main() print_log("main.lua main") end)");
        // The hooks write to the global list that Main.lua creates, so they can only work after
        // the main script has run. Being methods of an instance from New, they can name their own
        // object.
        writeSource("Scene/Greeter.lua", R"(
            local Greeter = {}
            Greeter.__index = Greeter
            function Greeter.New(module) return setmetatable({}, module) end
            local function note(self, hook)
                hooks[#hooks + 1] = self.gameObject.name .. " " .. hook
            end
            function Greeter:Awake() note(self, "Awake") end
            function Greeter:OnEnable() note(self, "OnEnable") end
            function Greeter:Start() note(self, "Start") end
            return Greeter)");
        build(R"({
            "lua/lua_update": [{"file": "Update/Patcher.lua", "name": "Patcher.lua.bytes", "type": "text"}],
            "lua/lua": [{"file": "Main.lua", "name": "Main.lua.bytes", "type": "text"}],
            "lua/lua_scene": [{"file": "Scene/Greeter.lua", "name": "Greeter.lua.bytes", "type": "text"}]})");
        greeter_ = &placed<MyLuaBehaviour>("Greeter");
        parked_ = &placed<MyLuaBehaviour>("Parked");
        // The object carries the name of the table PromptPanel that Main.lua defines.
        placed<LuaBehaviour>("PromptPanel");
    }

    // The object is inactive while the component is added, so ScriptName is set before activation
    // wakes it. Waking first would look for a script with no name.
    template <class T>
    T& placed(const std::string& name) {
        engine::SceneObject& object = engine::SceneObject::create(name);
        object.setActive(false);
        auto& component = object.addComponent<T>();
        if constexpr (std::is_same_v<T, MyLuaBehaviour>) component.ScriptName = "Scene.Greeter";
        object.setActive(true);
        return component;
    }
    // Gives "" before Main.lua has run, when the global does not exist yet.
    std::string hooks() {
        auto* host = Services::get<LuaManager>();
        return host->DoString("return table.concat(hooks or {}, ',')").at(0).asString();
    }

    MyLuaBehaviour* greeter_ = nullptr;
    MyLuaBehaviour* parked_ = nullptr;
};

TEST_F(FirstSceneScriptsTest, GetTheirScriptOnceTheMainPhaseOpensEveryBundle) {
    settleUntil("patcher ready");
    // Switched off while it is still waiting for its script, so the main phase must pass it over.
    parked_->sceneObject().setActive(false);
    EXPECT_FALSE(greeter_->script().valid());
    EXPECT_EQ(hooks(), "") << "nothing runs before the main phase";

    game()->OnResourceInited();
    settleUntil("ready event");
    settle(2);
    ASSERT_TRUE(greeter_->script().valid());
    EXPECT_FALSE(parked_->script().valid()) << "an inactive object waits on";
    EXPECT_EQ(hooks(),
              "Greeter Awake,Greeter OnEnable,Greeter Start,panel Awake PromptPanel,panel Start");

    // Activating it now lets it bind late. Its hooks come after those of the others and in the
    // usual order of Awake, OnEnable, Start.
    parked_->sceneObject().setActive(true);
    settle(2);
    ASSERT_TRUE(parked_->script().valid());
    game()->OnResourceInited();
    settleUntil("main.lua main", 10);
    settle(3);
    EXPECT_EQ(hooks(),
              "Greeter Awake,Greeter OnEnable,Greeter Start,panel Awake PromptPanel,panel Start,"
              "Parked Awake,Parked OnEnable,Parked Start")
        << "each hook once, and not again for a second main phase";
}

// Both maps are static and outlive a single test, so they are cleared before use. A second entry
// under a taken id throws and leaves the first one as it was.
TEST_F(StartUpOrderTest, TheRegistriesRefuseADuplicateId) {
    GameManager::resDic.clear();
    GameManager::AddRes(7, "house", "Model/House@House");
    EXPECT_THROW(GameManager::AddRes(7, "shop", "Model/Shop@Shop"), std::invalid_argument);
    EXPECT_EQ(GameManager::GetResDic().at(7).Name, "house");
    GameManager::MaskConfigs.clear();
    GameManager::AddMask(3, "cn", "mask", "Mask@A");
    EXPECT_THROW(GameManager::AddMask(3, "cn2", "mask2", "Mask@B"), std::invalid_argument);
    EXPECT_EQ(GameManager::MaskConfigs.at(3).path, "Mask@A");
}

}  // namespace
}  // namespace city::test
