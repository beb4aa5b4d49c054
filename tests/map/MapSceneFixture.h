#pragma once

#include <memory>
#include <string>

#include "engine/gesture/Gestures.h"
#include "engine/gui/Group.h"
#include "engine/gui/Stage.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneDocument.h"
#include "engine/tween/TweenRunner.h"
#include "script/LuaTouchDispatcher.h"
#include "script/ScriptFixture.h"
#include "script/UiTouchFilter.h"
#include "support/EventScript.h"

namespace city::test {

// Writes every event it gets as "Name:arg:arg" and hands taps to the
// global function onTap(pos) when a test defines one.
inline std::string mapSceneEventsScript() {
    return EventScript{.log = "mapEvents",
                       .handlers = R"("OnClickDepartmentArea", "OnSetMapFinished")",
                       .vectorFormat = "(%g,%g)",
                       .more = "function M:OnTouch(pos) if onTap then onTap(pos) end end"}
        .source();
}

// A city map scene at 1920 x 1080: the main camera looks along +z from
// z = -10, orthographic with half-height 5 (108 pixels a world unit,
// the world origin at the screen centre); "/mapMgr" with its dispatcher; the
// UI stage with an opaque panel at stage (0,0) 200x100; a tap recogniser
// that reports taps to the dispatcher as the map camera does.
class MapSceneFixture : public ScriptFixture {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr float kPixelsPerUnit = 108.0f;

    MapSceneFixture() {
        startWithModule("MapEvents", mapSceneEventsScript());
        auto& camera = engine::SceneObject::create("Main Camera");
        camera.setTag(engine::Camera::kMainCameraTag);
        camera.placement().setPosition({0, 0, -10});
        camera_ = &camera.addComponent<engine::Camera>();
        camera_->setOrthographic(true);
        camera_->setOrthographicSize(5);
        auto& panel = stage_.addNew<engine::gui::Group>();
        panel.setSize({200, 100});
        panel.setOpaque(true);
        tap_->setUpdateHandler([](engine::gesture::GestureRecogniser& g) {
            if (g.state() != engine::gesture::GestureState::Ended) return;
            if (auto* d = LuaTouchDispatcher::GetTouchDispacher())
                d->dispatcherTouch(glm::vec3(g.focus(), 0.0f));
        });
        hub_.add(tap_);
        mapMgr_ = &makeMapRootWith("MapEvents");
    }

    // The screen pixel over a world point.
    static glm::vec2 screenOf(glm::vec2 world) {
        return glm::vec2(960.0f, 540.0f) + world * kPixelsPerUnit;
    }
    // The UI panel's middle, in screen pixels (y up).
    static glm::vec2 onUi() { return {100.0f, 1080.0f - 50.0f}; }

    void tapAt(glm::vec2 screen) {
        runtime_.input().touchBegan(0, screen);
        runtime_.step(kFrame);
        runtime_.input().touchEnded(0, screen);
        runtime_.stepFrames(2, kFrame);
    }
    std::string events() {
        return lua_->DoString("return table.concat(mapEvents, ' ')").at(0).asString();
    }
    void clearEvents() { lua_->DoString("mapEvents = {}"); }
    // Instantiates a scene document's objects under "/mapMgr".
    engine::SceneObject& addToMap(const std::string& document) {
        auto roots = engine::SceneDocument::parse(document).instantiate();
        for (engine::SceneObject* root : roots)
            root->setParent(mapMgr_, false);
        return *roots.at(0);
    }

    engine::Physics physics_{runtime_};
    engine::tween::TweenRunner tweens_{runtime_};
    engine::gui::Stage stage_{runtime_};
    engine::gesture::GestureHub hub_{runtime_};
    UiTouchFilter filter_{runtime_, hub_};
    std::shared_ptr<engine::gesture::TapRecogniser> tap_ =
        std::make_shared<engine::gesture::TapRecogniser>();
    engine::Camera* camera_ = nullptr;
    engine::SceneObject* mapMgr_ = nullptr;
};

}  // namespace city::test
