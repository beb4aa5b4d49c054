/*
 * Runs Lua chunks against the UI extension classes and compares one formatted string per chunk
 * with the expected text. The fixture below adds an interpreter to the package stage, binds the
 * engine and game classes to it and loads two of the built packages. Each chunk creates its own
 * objects, but all chunks of the test share one state, so what one registers stays for the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiPackageFixture.h"
#include "assembly/GameApp.h"
#include "assembly/GameBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneBindings.h"

namespace city {
namespace {

// The extensions through the real interpreter, on a stage with the packages.
class UiExtensionScripts : public UiPackageFixture {
protected:
    // The base class has already built the bundles when this body runs, so the packages can be
    // added here. Bindings go in before the base scripts start.
    UiExtensionScripts() {
        engine::log::setConsole(false);
        GameApp::install();
        engine::lua::BaseScripts::install(state_);
        engine::SceneBindings::bind(state_);
        GameBindings::bindSystem(state_);
        engine::lua::BaseScripts::start(state_);
        addPackage("ui/ext");
        addPackage("ui/emoji");
    }
    std::string text(const std::string& chunk) { return state_.doString(chunk).at(0).asString(); }

    engine::lua::State state_;
};

TEST_F(UiExtensionScripts, StackSweepAndEncodeFromScripts) {
    // The third item starts at 110, the top bound of 10 plus the heights 40 and 60 before it. The
    // bound of 5 has no part in that position.
    EXPECT_EQ(text(R"(
        local list = ExList.New()
        list:SetBound(10, 5, 0, 0)
        for _, h in ipairs({40, 60, 20}) do
            local item = UiGroup.New()
            item.size = Vector2.New(50, h)
            list:Insert(item)
        end
        return string.format("%d %d %d", list.ItemCount, list:GetChildAt(2).position.y,
                             list.boundTop))"),
              "3 110 10");
    // Removing from index 2 to 100 runs past the last card: of five cards, 0 and 1 stay and three
    // land in the pool.
    EXPECT_EQ(text(R"(
        local sweep = SweepList.New(1136, 300)
        for i = 0, 4 do sweep:AddItemFromPool("ui://Ext/Card").tag = i end
        sweep.MoveOffset = -100
        sweep:MoveItem()
        local x = sweep:GetChildAt(0).position.x
        sweep:RemoveChildrenToPool(2, 100)
        return string.format("%.1f %d %d", x, sweep.numChildren, sweep.itemPool:Count()))"),
              "81.5 2 3");
    // The four decimal escapes are the UTF-8 bytes of U+1F600, which lies in the range given to
    // AddEmojiStr and so becomes a tag. EmojiStrToUtf32 reads its text as hex, and 0x41 is the
    // letter A.
    EXPECT_EQ(text(R"(
        local input = UiTextInput.New()
        input:SetEmoji(EmojiParser.AddEmojiStr(0x1F600, 0x1F6C5))
        input.text = "hi \240\159\152\128"
        return EmojiParser.EncodeToEmojUbb(input) .. "|" .. EmojiParser.EmojiStrToUtf32("41"))"),
              "hi [:1f600]|A");
    // The bounds are top, bottom, left and right. The background's own width of 90 grows by 3 + 4
    // to 97, and with no items the height is just 1 + 2. The Card was never bound, and Take yields
    // nil for it.
    EXPECT_EQ(text(R"(
        ExList.Bind("ui://Ext/Stack")
        local list = ExList.Take(UiPackages.CreateObject("ui://Ext/Stack"))
        local other = ExList.Take(UiPackages.CreateObject("ui://Ext/Card"))
        list:SetBound(1, 2, 3, 4)
        local bg = list.background.size
        return string.format("%d %d %s", bg.x, bg.y, tostring(other)))"),
              "97 3 nil");
    EXPECT_EQ(text(R"(
        local card = ExDrawImage.New()
        card:InitMark(1.5, "", function(share) end)
        local brush = card._paintBrushMat
        return tostring(card:isFinish()) .. " " .. brush.shader .. " " .. card:percent())"),
              "false brush/Unlit_PaintBrush 0");
    // The callback's text starts as "not called", so a result of "nil" proves that the callback
    // ran, with no model, before the chunk returned. The fixture builds no models bundle.
    EXPECT_EQ(text(R"(
        local holder = Ex3DHolder.New()
        local got = "not called"
        holder:SetModel("models/car@car", Vector3(1, 1, 1), Vector3(0, 0, 0), false,
                        function(model) got = tostring(model) end)
        return got .. " " .. tostring(holder.Model))"),
              "nil nil");
    // The same check for a camera that cannot be loaded; removing models and disposing must still
    // work without one.
    EXPECT_EQ(text(R"(
        local graph = UiGraph.New()
        graph.size = Vector2(40, 30)
        local render = RenderImage.New(graph)
        local got = "not called"
        render:InitCamera("cameras/ui@camera", function(camera) got = tostring(camera) end)
        render:RemoveAllModel()
        local camera = tostring(render.camera)
        render:Dispose()
        return got .. " " .. camera)"),
              "nil nil");
    // Both background forms reach the object, which wants its camera first.
    EXPECT_EQ(text(R"(
        local graph = UiGraph.New()
        graph.size = Vector2(40, 30)
        local render = RenderImage.New(graph)
        local picture = UiImage.New()
        render:isOver()
        local one, e1 = pcall(function() render:SetBackground(picture) end)
        local two, e2 = pcall(function() render:SetBackground(picture, UiImage.New()) end)
        render:Dispose()
        local needs = "needs its camera first"
        return string.format("%s %s %s %s", tostring(one), tostring(two),
                             tostring(e1:find(needs) ~= nil), tostring(e2:find(needs) ~= nil)))"),
              "false false true true");
}

}  // namespace
}  // namespace city
