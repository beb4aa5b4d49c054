// Panel click handlers run on the toolkit's button clicks: touches injected
// into the engine, found by the stage's hit test (and by world panels'
// through the main camera), clicked by the UI touch filter.
#include <memory>
#include <string>

#include "ScriptFixture.h"
#include "engine/gesture/Gestures.h"
#include "engine/gui/Button.h"
#include "engine/gui/Packages.h"
#include "engine/gui/RichTextField.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextInput.h"
#include "engine/gui/WorldPanel.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "script/LuaBehaviour.h"
#include "script/UiTouchFilter.h"

namespace city::test {
namespace {

// Screen 400 x 300. On the stage: button "ok" at (20,20) 60x30 (stage
// pixels, y down). In the world: "Buy" shows the package component "Sign",
// 80 x 40 with its button "buy" filling it, at the origin, one unit a
// hundred pixels, so it covers screen x 160..240, y 130..170.
constexpr glm::vec2 kOnOk{50, 300 - 35};
constexpr glm::vec2 kOffOk{150, 300 - 35};
constexpr glm::vec2 kOnSign{200, 150};

class PanelClicks : public ScriptFixture {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    PanelClicks() {
        runtime_.display().setSize(400, 300);
        writeSource("sign.json", R"({"name": "Signs", "items": [
            {"id": "Sign", "type": "component", "size": [80, 40], "children": [
                {"kind": "button", "name": "buy", "title": "Buy", "size": [80, 40]}]}]})");
        build(R"({"ui/signs": [{"file": "sign.json", "name": "package", "type": "text"}]})");
        engine::gui::Packages::instance().add(
            engine::AssetBundle::loadFromFile((streamingAssets() / "ui/signs").string()));
        startInterpreter();
        auto& eye = engine::SceneObject::create("eye");
        eye.setTag(engine::Camera::kMainCameraTag);
        eye.placement().setPosition({0, 0, -10});
        auto& camera = eye.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        camera.setOrthographicSize(1.5f);
        ok_ = &stage_.addNew<engine::gui::Button>();
        ok_->setName("ok");
        ok_->setPosition({20, 20});
        ok_->setSize({60, 30});
        buy_ = &engine::SceneObject::create("Buy");
        buy_->addComponent<engine::gui::WorldPanel>().setUrl("ui://Signs/Sign");
        lua_->DoString(R"(
            clicks = {}
            ShopPanel = {}
            function ShopPanel.OnClick(go)
              clicks[#clicks + 1] = 'OnClick:' .. (go and go.name or 'none')
            end)");
        auto& shop = engine::SceneObject::create("ShopPanel");
        panel_ = &shop.addComponent<LuaBehaviour>();
        runtime_.step(kFrame);
    }
    ~PanelClicks() override {
        runtime_.scene().clear();
        engine::gui::Packages::instance().clear();
    }

    void tap(glm::vec2 down, glm::vec2 up) {
        runtime_.input().touchBegan(0, down);
        runtime_.step(kFrame);
        runtime_.input().touchEnded(0, up);
        runtime_.stepFrames(2, kFrame);
    }
    void tap(glm::vec2 at) { tap(at, at); }
    std::string clicks() {
        return lua_->DoString("return table.concat(clicks, ' ')").at(0).asString();
    }
    // Runs a chunk with `panel`, `ok` and `buy` set.
    void script(const std::string& chunk) {
        lua_->DoString("return function(panel, ok, buy) " + chunk + " end")
            .at(0)
            .asFunction()
            .call(panel_, engine::Ref<engine::gui::Element>(ok_), buy_);
    }

    engine::gui::Stage stage_{runtime_};
    engine::gesture::GestureHub hub_{runtime_};
    UiTouchFilter filter_{runtime_, hub_};
    engine::gui::Button* ok_ = nullptr;
    engine::SceneObject* buy_ = nullptr;
    LuaBehaviour* panel_ = nullptr;
};

TEST_F(PanelClicks, ATapOnAStageButtonCallsItsFunctionWithTheButton) {
    script(R"(panel:AddClick(ok, function(b) clicks[#clicks + 1] = 'ok:' .. b.name end))");
    tap(kOnOk);
    EXPECT_EQ(clicks(), "ok:ok");
    tap(kOffOk);
    tap(kOnOk, kOffOk);  // pressed on it, lifted elsewhere
    EXPECT_EQ(clicks(), "ok:ok");
    script("panel:RemoveClick(ok)");
    tap(kOnOk);
    EXPECT_EQ(clicks(), "ok:ok");
    EXPECT_FALSE(ok_->hasOnClick());
}

TEST_F(PanelClicks, ATapOnAWorldPanelsButtonCallsItsFunctionWithTheObject) {
    script(R"(panel:AddClick(buy, function(go) clicks[#clicks + 1] = 'buy:' .. go.name end))");
    tap(kOnSign);
    tap({200, 200});
    EXPECT_EQ(clicks(), "buy:Buy");
    // A world panel is part of the map: its touches still reach the map's gestures.
    EXPECT_FALSE(UiTouchFilter::overUi(kOnSign));
    EXPECT_TRUE(UiTouchFilter::overUi(kOnOk));
    script("panel:ClearClick()");
    tap(kOnSign);
    EXPECT_EQ(clicks(), "buy:Buy");
}

TEST_F(PanelClicks, ClickHandlersCallTheModulesOnClick) {
    script(
        "assert(panel:HandleClick(buy, true)) assert(not panel:HandleClick(SceneObject('bare')))");
    tap(kOnSign);
    panel_->HandleClick(buy_, false);
    tap(kOnSign);
    EXPECT_EQ(clicks(), "OnClick:Buy OnClick:none");
}

TEST_F(PanelClicks, AClickAfterThePanelWentCallsNothing) {
    script(R"(panel:AddClick(ok, function() clicks[#clicks + 1] = 'late' end))");
    engine::destroyNow(panel_->sceneObject());
    tap(kOnOk);
    EXPECT_EQ(clicks(), "");
}

// A tap on a rich text field's link follows it; on a text input it gives the
// input the focus, and a tap elsewhere takes the focus away.
TEST_F(PanelClicks, TapsFollowLinksAndMoveTheInputsFocus) {
    auto& text = stage_.addNew<engine::gui::RichTextField>();
    text.setPosition({20, 100});
    text.setSize({300, 40});
    text.setFontSize(20);
    text.setText("[url=shop]Shop[/url] and more words");
    std::string followed;
    text.setOnLink([&](const std::string& href) { followed += href + ";"; });
    auto& input = stage_.addNew<engine::gui::TextInput>();
    input.setPosition({20, 200});
    input.setSize({200, 30});
    runtime_.step(kFrame);

    tap({25, 300 - 110});                    // on "Shop"
    tap({280, 300 - 110});                   // on the field, past the link
    tap({25, 300 - 110}, {280, 300 - 110});  // pressed on the link, lifted off it
    EXPECT_EQ(followed, "shop;");

    EXPECT_FALSE(input.focused());
    tap({60, 300 - 215});
    EXPECT_TRUE(input.focused());
    EXPECT_EQ(stage_.focus(), &input);
    tap(kOffOk);
    EXPECT_FALSE(input.focused());
}

}  // namespace
}  // namespace city::test
