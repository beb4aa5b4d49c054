/*
 * Checks the crossing between native components and Lua in both directions. ScriptFixture supplies
 * the interpreter, the host and the resources. The CallBridgeTest cases write Lua modules to disk,
 * start the interpreter, bind them to components and compare what the scripts recorded with what
 * the engine did. The PanelTest cases build a bundle first, since panels arrive from it some
 * frames after they are asked for. Script results are kept in Lua globals, so a later DoString
 * chunk can read them back.
 */
#include "ScriptFixture.h"
#include "engine/physics/Contact.h"
#include "engine/scene/Placement.h"
#include "engine/scene/TypeRegistry.h"
#include "script/LuaBehaviour.h"
#include "script/LuaHelper.h"
#include "script/MyLuaBehaviour.h"
#include "script/PanelManager.h"

namespace city::test {
namespace {

// Script modules read from the bundle sources folder.
class CallBridgeTest : public ScriptFixture {
protected:
    // The modules are written first, then the interpreter starts, and only then is the search path
    // added through its state. A test that starts another interpreter has to add the path again.
    CallBridgeTest() {
        writeSource("scripts/NoResult.lua", "local unused = 1");
        writeSource("scripts/NoNew.lua", "return {}");
        writeSource("scripts/NewNothing.lua", "local M = {} function M.New() end return M");
        // New receives the module itself and uses it as the metatable; with __index pointing back
        // at the module, the new object finds Awake, Start and the rest there. The events table is
        // a global on purpose: a local one could not be read by the separate chunk in events().
        writeSource("scripts/Recorder.lua", R"(
            local M = {}
            M.__index = M
            events = {}
            function M.New(module) return setmetatable({}, module) end
            local function note(text) events[#events + 1] = text end
            function M:Awake() note("Awake:" .. self.gameObject.name) end
            function M:Start() note("Start") end
            function M:OnEnable() note("OnEnable") end
            function M:OnDisable() note("OnDisable") end
            function M:OnCollisionEnter(contact) note("Enter") end
            function M:OnCollisionStay(contact) note("Stay") end
            function M:OnDestroy() note("OnDestroy") end
            return M)");
        startInterpreter();
        state().addSearchPath((sources() / "scripts").string());
    }

    // A component on a new object, its script name set before it wakes.
    MyLuaBehaviour& behaviour(const std::string& scriptName) {
        engine::SceneObject& object = engine::SceneObject::create("Obj");
        // Adding the component to an active object would wake it with an empty ScriptName.
        // Activating the object afterwards runs Awake and OnEnable at once, without a frame step,
        // so callers can inspect the binding as soon as this returns.
        object.setActive(false);
        auto& component = object.addComponent<MyLuaBehaviour>();
        component.ScriptName = scriptName;
        object.setActive(true);
        return component;
    }
    std::string events() {
        return lua_->DoString("return table.concat(events, ',')").at(0).asString();
    }
};

TEST_F(CallBridgeTest, ModulesThatGiveNoObjectLeaveTheComponentUnboundWithTheirError) {
    const std::pair<const char*, const char*> cases[] = {
        {"NoResult", "Invalid script file 'NoResult', metatable needed as a result."},
        {"NoNew", "Invalid metatable of script 'NoNew', function 'New' needed."},
        {"NewNothing", "Invalid 'New' method of script 'NewNothing', a return value needed."},
    };
    for (const auto& [name, text] : cases) {
        // A fresh capture for each case keeps the message of one module from satisfying the check
        // of the next.
        engine::log::ScopedCapture log;
        MyLuaBehaviour& component = behaviour(name);
        EXPECT_TRUE(log->contains(text)) << name;
        EXPECT_FALSE(component.script().valid()) << name;
        // Calling into an unbound component is allowed and gives an empty optional instead of
        // throwing.
        EXPECT_EQ(component.CallLuaMethod("Awake"), std::nullopt) << name;
    }
    engine::log::ScopedCapture log;
    MyLuaBehaviour& unnamed = behaviour("");
    // Two kinds of failure differ here: an empty name is logged and answered with false, while a
    // module that cannot be found throws.
    EXPECT_FALSE(unnamed.loadScript(""));
    EXPECT_TRUE(log->contains("The ScriptName must be set."));
    EXPECT_THROW(unnamed.loadScript("Missing"), engine::lua::Error);
}

TEST_F(CallBridgeTest, EngineEventsReachTheBoundObjectAndContactsOnlyWhileActive) {
    MyLuaBehaviour& component = behaviour("Recorder");
    ASSERT_TRUE(component.script().valid());
    EXPECT_EQ(lua_->DoString("return events[1]").at(0).asString(), "Awake:Obj");
    // Awake and OnEnable were recorded on activation; Start needs frames to run, so it only
    // appears after this.
    settle();
    engine::Contact contact;
    component.onCollisionEnter(contact);
    component.onCollisionStay(contact);
    component.sceneObject().setActive(false);
    // These two contacts must leave no trace: the expected list holds one Enter and one Stay, both
    // from before the object was switched off.
    component.onCollisionEnter(contact);
    component.onCollisionStay(contact);
    // The object is already disabled, so destroying it adds OnDestroy but no second OnDisable. The
    // component reference is dead from here on; events() reads only the Lua global.
    engine::destroyNow(component.sceneObject());
    EXPECT_EQ(events(), "Awake:Obj,OnEnable,Start,Enter,Stay,OnDisable,OnDestroy");
}

TEST_F(CallBridgeTest, TheBoundObjectKnowsItsComponent) {
    MyLuaBehaviour& component = behaviour("Recorder");
    const engine::lua::LuaTable& self = component.script();
    // Comparing addresses shows that the script holds the very objects of the engine, not copies
    // of them.
    EXPECT_EQ(self.get("gameObject").object<engine::SceneObject>(), &component.sceneObject());
    EXPECT_EQ(self.get("transform").object<engine::Placement>(), &component.placement());
    EXPECT_EQ(self.get("behaviour").object<MyLuaBehaviour>(), &component);
}

TEST_F(CallBridgeTest, HelperBridgesAndConversions) {
    engine::log::ScopedCapture log;
    // In the raw literal the backslash reaches Lua, which reads \0 as a zero byte. The string is
    // therefore four bytes long, and a bridge that stopped at the zero would report two. ArrayCopy
    // counts from zero and returns its result, as Lua strings cannot be changed: two bytes from
    // offset 1 of "abcdef" are "bc", and placed at offset 2 of "xxxx" they give "xxbc".
    lua_->DoString(R"(
        got = {}
        LuaHelper.OnCallLuaFunc("ab\0c", function(bytes) got[#got + 1] = #bytes end)
        LuaHelper.OnJsonCallFunc('{"a":1}', function(text) got[#got + 1] = text end)
        copied = LuaHelper.ArrayCopy("abcdef", 1, "xxxx", 2, 2)
        back = LuaHelper.ByteToUtf8(LuaHelper.Utf8ToByte("é"))
    )");
    EXPECT_EQ(lua_->DoString("return got[1], got[2], copied, back").size(), 4u);
    EXPECT_EQ(lua_->DoString("return got[1]").at(0).asNumber(), 4);
    EXPECT_EQ(lua_->DoString("return got[2]").at(0).asString(), "{\"a\":1}");
    EXPECT_EQ(lua_->DoString("return copied").at(0).asString(), "xxbc");
    EXPECT_EQ(lua_->DoString("return back").at(0).asString(), "é");
    EXPECT_TRUE(log->contains("OnCallLuaFunc length:>>4"));
    EXPECT_TRUE(log->contains("OnJsonCallback data:>>{\"a\":1} lenght:>>7"));
    LuaHelper::Bytes target(2);
    // The target has room for both bytes, so it is the source range that fails: offset 2 plus
    // length 2 needs four bytes and there are three.
    EXPECT_THROW(LuaHelper::ArrayCopy({1, 2, 3}, 2, target, 0, 2), std::out_of_range);
    EXPECT_EQ(LuaHelper::GetType("LuaManager") != nullptr, true);
    EXPECT_EQ(LuaHelper::GetType("NoSuchClass"), nullptr);
    EXPECT_TRUE(
        lua_->DoString("return LuaHelper.GetType('ResourceManager') ~= nil").at(0).asBool());
    EXPECT_EQ(LuaHelper::GetResManager(), resources_);
}

TEST_F(CallBridgeTest, ScriptsCallBindAndRequireThroughTheBehaviour) {
    MyLuaBehaviour& component = behaviour("Recorder");
    // The chunk returns a function so that the native component can be handed in as an argument.
    // bindScript makes the local table the bound object in place of the Recorder one, which is why
    // Count is found afterwards and Missing is not. select('#', ...) counts trailing nils, so the
    // arguments 1 and nil give 2.
    auto use = lua_->DoString(R"(
        return function(b)
            local self = {Count = function(self, ...) return self, select('#', ...) end}
            b:bindScript(self)
            local got = b:CallLuaMethod("Count", 1, nil)
            local module = b:require("Recorder")
            return got[1] == self, got[2], b:CallLuaMethod("Missing") == nil,
                   self.behaviour == b, module.New ~= nil
        end)")
                   .at(0)
                   .asFunction();
    auto out = use.call(&component);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(out[0].asBool()) << "the bound object comes first";
    EXPECT_EQ(out[1].asInteger(), 2) << "a trailing nil is an argument";
    EXPECT_TRUE(out[2].asBool());
    EXPECT_TRUE(out[3].asBool()) << "bindScript stores the component";
    EXPECT_TRUE(out[4].asBool());
    auto requireMissing =
        lua_->DoString("return function(b) return b:require('Missing') end").at(0).asFunction();
    // A failed require inside a script comes out of the C++ call as the same error type that a
    // direct call throws.
    EXPECT_THROW(requireMissing.call(&component), engine::lua::Error);
}

// A bound component outlives the interpreter it was bound in: once the host
// closes it (and makes another), calls find no method and requires go to the
// new interpreter instead of touching the old one.
TEST_F(CallBridgeTest, AComponentOutlivesItsInterpreterClosing) {
    MyLuaBehaviour& component = behaviour("Recorder");
    // No frame has run yet, hence no Start in the list.
    ASSERT_EQ(events(), "Awake:Obj,OnEnable");
    lua_->Close();
    EXPECT_FALSE(component.CallLuaMethod("Start").has_value());
    // With no interpreter open there is nothing to load the module into, so require throws,
    // whereas the method call above just comes back empty.
    EXPECT_THROW(component.require("Recorder"), engine::lua::Error);

    startInterpreter();
    state().addSearchPath((sources() / "scripts").string());
    EXPECT_FALSE(component.CallLuaMethod("Start").has_value()) << "bound in the old interpreter";
    EXPECT_FALSE(component.require("Recorder").isNil());
}

TEST_F(CallBridgeTest, GetTypeResolvesEveryNativeClassOfTheTypeRegistry) {
    std::vector<std::string> missing;
    for (const engine::TypeInfo* type : engine::TypeRegistry::instance().types()) {
        const std::string chunk =
            "local t = LuaHelper.GetType('" + type->name + "'); return t ~= nil";
        if (!lua_->DoString(chunk).at(0).asBool()) missing.push_back(type->name);
    }
    // The streamed text is evaluated only when the expectation fails, so front() is not reached
    // while the list is empty.
    EXPECT_TRUE(missing.empty()) << missing.size() << " unresolved, first " << missing.front();
    EXPECT_TRUE(lua_->DoString("return LuaHelper.GetType('NoSuchClass') == nil").at(0).asBool());
}

// A panel bundle "shop" holding the template "ShopPanel".
class PanelTest : public ScriptFixture {
protected:
    // The bundle is built before initialize(), and the tagged GuiCamera object exists before any
    // panel is requested, as panels are parented to it. The Lua table carries the panel object's
    // name, ShopPanel, and its functions are plain ones: Awake takes the object as its first
    // parameter, not a self.
    PanelTest() {
        writeTemplate("shop.json", "ShopPanel");
        build(R"({"shop": [{"file": "shop.json", "name": "ShopPanel", "type": "template"}]})");
        initialize();
        gui_ = &engine::SceneObject::create("GuiCamera");
        gui_->setTag("GuiCamera");
        panels_ = &host_->addComponent<PanelManager>();
        AppFacade::instance().addManager(ManagerName::Panel, *panels_);
        startInterpreter();
        lua_->DoString(R"(
            calls = {}
            ShopPanel = {}
            function ShopPanel.Awake(go) calls[#calls + 1] = "Awake:" .. go.name end
            function ShopPanel.Start() calls[#calls + 1] = "Start" end)");
    }
    std::string calls() {
        return lua_->DoString("return table.concat(calls, ',')").at(0).asString();
    }

    engine::SceneObject* gui_ = nullptr;
    PanelManager* panels_ = nullptr;
};

TEST_F(PanelTest, CreatingTwiceMakesOnePanelUnderTheGuiCamera) {
    engine::log::ScopedCapture log;
    int made = 0;
    panels_->CreatePanel("Shop", [&made](engine::SceneObject*) { ++made; });
    // This request comes before the first panel has arrived. It must neither build a second panel
    // nor run a second callback, so the counter ends at 1 for the two calls.
    panels_->CreatePanel("Shop", [&made](engine::SceneObject*) { ++made; });
    // Loading from the bundle takes several frames; the panel is not a child of the camera before
    // they have run.
    settle(6);
    ASSERT_EQ(gui_->placement().childCount(), 1);
    engine::SceneObject& panel = gui_->placement().child(0).sceneObject();
    EXPECT_EQ(panel.name(), "ShopPanel");
    EXPECT_NE(panel.getComponent<LuaBehaviour>(), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(calls(), "Awake:ShopPanel,Start");
    EXPECT_TRUE(log->contains("CreatePanel::>> Shop shoppanel"));

    // Closing takes the same short name as creating. Nothing may use the panel reference after
    // this, since the object is destroyed and its bundle let go.
    panels_->ClosePanel("Shop");
    settle();
    EXPECT_EQ(gui_->placement().childCount(), 0);
    EXPECT_TRUE(log->contains("~ShopPanel was destroy!"));
    EXPECT_FALSE(isLoaded("shop")) << "its bundle is released";
}

TEST_F(PanelTest, ScriptsSeeTheButtonsAndTheParent) {
    // An empty callback is accepted, and the panel is made all the same.
    panels_->CreatePanel("Shop", std::function<void(engine::SceneObject*)>{});
    settle(6);
    auto* panel = gui_->placement().child(0).sceneObject().getComponent<LuaBehaviour>();
    ASSERT_NE(panel, nullptr);
    engine::SceneObject& buy = engine::SceneObject::create("Buy");
    // The button need not be a child of the panel. Scripts see the buttons table keyed by object
    // name, so the entry for this object is found under "Buy".
    auto use = lua_->DoString(R"(
        return function(panels, panel, buy)
            panel:AddClick(buy, function() end)
            return panels.parent == LuaHelper.GetPanelManager().parent, panels.parent.sceneObject.name,
                   type(panel.buttons["Buy"])
        end)")
                   .at(0)
                   .asFunction();
    auto out = use.call(panels_, panel, &buy);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].asBool());
    EXPECT_EQ(out[1].asString(), "GuiCamera");
    EXPECT_EQ(out[2].asString(), "function");
}

TEST_F(PanelTest, ClickHandlersAreRecordedPerButtonObject) {
    panels_->CreatePanel("Shop", std::function<void(engine::SceneObject*)>{});
    settle(6);
    auto* panel = gui_->placement().child(0).sceneObject().getComponent<LuaBehaviour>();
    ASSERT_NE(panel, nullptr);
    engine::SceneObject& buy = engine::SceneObject::create("Buy");
    lua_->DoString("clicked = {}");
    panel->AddClick(&buy, lua_->lua()->getFunction("print"));
    // A null button is ignored, which is why the count below stays at 1.
    panel->AddClick(nullptr, lua_->lua()->getFunction("print"));
    EXPECT_EQ(panel->buttons().size(), 1u);
    // Click reports whether a handler was recorded for the object: true here, false once
    // RemoveClick has dropped it.
    EXPECT_TRUE(panel->Click(buy));
    panel->RemoveClick(&buy);
    EXPECT_FALSE(panel->Click(buy));
    EXPECT_TRUE(panel->buttons().empty());
}

}  // namespace
}  // namespace city::test
