/*
 * Runs Lua chunks against the UI toolkit and checks what they hand back. A chunk usually joins its
 * findings into one string, so a single comparison in C++ covers several properties and calls. The
 * interpreter keeps its globals between chunks of a test, which lets C++ step the runtime in
 * between and then ask what the callbacks recorded. Package tests first add the Main package,
 * whose items the scripts address by URL.
 */
#include "PackageFixture.h"

#include "engine/assets/AssetBindings.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiBindings.h"
#include "engine/gui/text/UbbParser.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/render/RenderBindings.h"
#include "engine/scene/SceneBindings.h"

namespace engine::gui {
namespace {

// The real interpreter with the engine basics and the toolkit bound.
class GuiScripts : public PackageFixture {
protected:
    // Bindings are added between install and start, so the whole toolkit is known to the
    // interpreter before it starts.
    GuiScripts() {
        lua::BaseScripts::install(state);
        SceneBindings::bind(state);
        AssetBindings::bind(state);
        RenderBindings::bind(state);
        GuiBindings::bind(state);
        lua::BaseScripts::start(state);
    }
    std::string text(const std::string& chunk) { return state.doString(chunk)[0].asString(); }

    // As a member of the derived fixture, the interpreter is destroyed before the GuiFixture
    // destructor takes down the stage, the packages and the runtime.
    lua::State state;
};

TEST_F(GuiScripts, BuildATreeHitTestItAndClick) {
    // The screen is 100 high and its y runs upwards while the stage's runs downwards, so screen
    // (15, 85) is stage (15, 15). The box starts at (10, 10), which leaves (5, 5) inside the 20 x
    // 10 button.
    EXPECT_EQ(text(R"(
        local stage = UiStage.current
        local box = UiGroup.New()
        box.name = "box"
        box.position = Vector2.New(10, 10)
        box.size = Vector2.New(50, 50)
        stage:AddChild(box)
        local ok = UiButton.New()
        ok.name = "ok"
        ok.size = Vector2.New(20, 10)
        ok.title = "Go"
        box:AddChild(ok)
        clicks = 0
        ok:OnClick(function() clicks = clicks + 1 end)
        local hit = stage:HitTestScreen(15, 100 - 15)
        hit:Click()
        return hit.name .. " " .. hit.title .. " " .. clicks .. " " .. box:GetChildByPath("ok").name)"),
              "ok Go 1 ok");
    // With the button untouchable the same point falls through to the stage itself; the group
    // around it does not count as a hit.
    EXPECT_EQ(text("ok = UiStage.current:GetChildByPath('box.ok') ok.touchable = false "
                   "return UiStage.current:HitTest(15, 15).name"),
              "Stage");
}

TEST_F(GuiScripts, ReachPackagesAndMotions) {
    addMain();
    EXPECT_EQ(text(R"(
        local panel = UiPackages.CreateObject("ui://Main/Panel")
        local loaded = UiPackages.Loaded()
        local texture = UiPackages.GetItemAsset("ui://Main/bg")
        return panel:GetChildByPath("ok").title .. " " .. loaded[1] .. " " .. texture.name)"),
              "OK Main bg");
    state.doString(R"(
        seen, done = {}, ""
        UiMotion.Float(0, 1, 0.1):OnUpdate(function(v) seen[#seen + 1] = v end)
            :OnComplete(function() done = "first" end):OnComplete(function() done = "second" end))");
    // Ten frames of 0.02 s are twice the motion's 0.1 s, so it has ended. Only the second
    // completion callback has run, as it replaced the first.
    runtime_.stepFrames(10, 0.02);
    EXPECT_EQ(text("return done .. ' ' .. seen[#seen]"), "second 1");
}

TEST_F(GuiScripts, TextFieldsInputsAndMarkupHandlers) {
    // The shout handler is called for the opening and the closing tag. A tag without a handler, or
    // whose handler raises an error, stays in the text as written. The input cuts "abcdef" to its
    // three characters, which is one change; typing "z" into the full field changes nothing and
    // calls no callback, so the count stays 1.
    EXPECT_EQ(text(R"(
        local field = UiTextField.New()
        field.autoSize = 1
        field.fontSize = 20
        field.text = "Sized"
        local fitted = field.size.x > 20 and field.size.x == math.ceil(field.textSize.x)

        UiMarkup.SetHandler("shout", function(tag, closing, attr)
            if closing then return "</b>" end
            return "<b>" .. attr .. ":"
        end)
        local parsed = UiMarkup.Parse("[shout=hey]you[/shout] [nope]")
        UiMarkup.SetHandler("boom", function() error("no") end)
        parsed = parsed .. " " .. UiMarkup.Parse("[boom]x")
        UiMarkup.SetHandler("boom", nil)
        local removed = not UiMarkup.HasHandler("boom")

        local rich = UiRichTextField.New()
        rich.size = Vector2.New(300, 40)
        rich.text = "[url=go]link[/url]"
        local href
        rich:OnLink(function(h) href = h end)
        rich:ClickAt(Vector2.New(5, 5))

        local input = UiTextInput.New()
        input.size = Vector2.New(100, 20)
        UiStage.current:AddChild(input)
        input.maxLength = 3
        local changes = {}
        input:OnChanged(function(t) changes[#changes + 1] = t end)
        input.focused = true
        input:Type("abcdef")
        input.caret = 1
        input:Type("z")
        return tostring(fitted) .. " " .. parsed .. " " .. tostring(href) .. " " .. input.text ..
            " " .. #changes .. " " .. tostring(input.focused) .. " " .. tostring(removed))"),
              "true <b>hey:you</b> [nope] [boom]x go abc 1 true true");
    // The parser is a shared instance that outlives this test, so a handler left there would still
    // refer to an interpreter that is gone. The script removed "boom" itself.
    EXPECT_TRUE(text::UbbParser::instance().removeHandler("shout"));
}

}  // namespace
}  // namespace engine::gui

namespace engine::gui {
namespace {

class WorldScripts : public GuiScripts {};

TEST_F(WorldScripts, UseExtensionsPoolsWorldPanelsAndSwipes) {
    addMain();
    // The extension runs once for each Row created: one for the pool's first Get and two for the
    // rows inside Panel, created for the sign. The second Get hands back the row that was put
    // away, so there is no fourth entry. It sees the name Row and the single child, not yet the
    // names r1 and r2.
    EXPECT_EQ(text(R"(
        local made = {}
        UiExtensions.Set('ui://Main/Row', function(g) made[#made + 1] = g.name .. g.numChildren end)
        local pool = UiObjectPool()
        local row = pool:Get('ui://Main/Row')
        assert(pool:Put(row) and pool:Count('ui://Main/Row') == 1)
        local again = pool:Get('ui://Main/Row')
        local sign = SceneObject('sign'):AddComponent('WorldPanel')
        sign.url = 'ui://Main/Panel'
        sign.sortingOrder = 5
        local strip = UiGroup.New()
        local swipe = UiSwipe(strip)
        swipe.position = Vector2(3, 4)
        return table.concat(made, ',') .. '/' .. tostring(again == row) .. '/' ..
               sign.content.name .. '/' .. sign.sortingOrder .. '/' .. swipe.position.y ..
               '/' .. tostring(swipe.active) .. '/' .. tostring(UiExtensions.Has('ui://Main/Row')))"),
              "Row1,Row1,Row1/true/Panel/5/4/false/true");
}

}  // namespace
}  // namespace engine::gui
