#include "script/UiTouchFilter.h"

#include <exception>

#include <glm/vec3.hpp>

#include "engine/gui/Stage.h"
#include "engine/gui/WorldPanel.h"
#include "engine/render/Camera.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "script/LuaTouchDispatcher.h"

namespace city {

UiTouchFilter::UiTouchFilter(engine::Runtime& runtime, engine::gesture::GestureHub& hub)
    : runtime_(runtime), hub_(hub) {
    filter_ =
        hub_.addTouchFilter([this](engine::gesture::GestureRecogniser& gesture,
                                   const engine::Touch& touch) { return admit(gesture, touch); });
    system_ = runtime_.loop().addSystem(engine::Stage::Gestures, [this] { followPresses(); });
}

UiTouchFilter::~UiTouchFilter() {
    hub_.removeTouchFilter(filter_);
    if (engine::Runtime::currentOrNull() == &runtime_) runtime_.loop().removeSystem(system_);
}

engine::gui::Element* UiTouchFilter::uiAt(glm::vec2 screenPoint) {
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return nullptr;
    engine::gui::Element& hit = stage->hitTestScreen(screenPoint);
    if (&hit != stage) return hit.touchable() ? &hit : nullptr;
    // Under the screen's UI, the panels shown in the world (part of the map:
    // their buttons click, their touches still reach the map's gestures).
    const engine::Camera* camera = engine::Camera::main();
    return camera ? engine::gui::WorldPanel::hitTestAll(screenPoint, *camera) : nullptr;
}

bool UiTouchFilter::overUi(glm::vec2 screenPoint) {
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return false;
    const engine::gui::Element& hit = stage->hitTestScreen(screenPoint);
    return &hit != stage && hit.touchable();
}

bool UiTouchFilter::admit(engine::gesture::GestureRecogniser& gesture, const engine::Touch& touch) {
    if (!overUi(touch.position)) return true;
    LuaTouchDispatcher* dispatcher = LuaTouchDispatcher::GetTouchDispacher();
    if (!dispatcher) return false;
    // The touch stays withheld even when the script's handler raises.
    try {
        dispatcher->dispaterTouchUI(glm::vec3(touch.position, 0.0f), &gesture);
    } catch (const std::exception& e) {
        engine::log::error("OnTouchUI failed: {}", e.what());
    }
    return false;
}

engine::gui::Button* UiTouchFilter::buttonAt(glm::vec2 screenPoint) {
    // The hit may be a button's title or icon: the button is above it.
    for (engine::gui::Element* e = uiAt(screenPoint); e; e = e->parent()) {
        if (auto* button = dynamic_cast<engine::gui::Button*>(e)) return button;
    }
    return nullptr;
}

void UiTouchFilter::followPresses() {
    const std::vector<engine::Touch>& touches = runtime_.input().touches();
    std::erase_if(pressed_, [&](const auto& entry) {
        for (const engine::Touch& t : touches)
            if (t.fingerId == entry.first) return false;
        return true;  // lost without an end
    });
    for (const engine::Touch& touch : touches) {
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                if (engine::gui::Button* button = buttonAt(touch.position))
                    pressed_[touch.fingerId] = engine::Ref<engine::gui::Button>(button);
                break;
            case engine::TouchPhase::Ended: {
                auto found = pressed_.find(touch.fingerId);
                if (found == pressed_.end()) break;
                const engine::Ref<engine::gui::Button> button = found->second;
                pressed_.erase(found);
                if (button && buttonAt(touch.position) == button.get()) button->click();
                break;
            }
            case engine::TouchPhase::Cancelled:
                pressed_.erase(touch.fingerId);
                break;
            default:
                break;
        }
    }
}

}  // namespace city
