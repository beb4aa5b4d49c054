/*
 * Decides whether the stage's UI claims a touch before a gesture recogniser gets it, and
 * separately turns touches into button clicks, link clicks and input focus. The constructor hooks
 * up both halves: admit as a filter in the gesture hub, followPresses as a system in the loop's
 * Gestures stage. admit looks at the stage alone, while presses also find world panels through
 * uiAt, so one touch can click a panel's button and still move the map. Between frames the presses
 * live in two maps keyed by finger id.
 */
#include "script/UiTouchFilter.h"

#include <exception>

#include <glm/vec3.hpp>

#include "engine/gui/Stage.h"
#include "engine/gui/TextInput.h"
#include "engine/gui/WorldPanel.h"
#include "engine/render/Camera.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "script/LuaTouchDispatcher.h"

namespace city {
namespace {

// The element of a kind under a screen point on the stage: the hit itself or
// the nearest parent of that kind (a field's picture, a button's title).
template <class Kind>
Kind* stageKindAt(glm::vec2 screenPoint) {
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return nullptr;
    // A miss gives the stage itself as the hit, so the walk ends before the stage and returns
    // null.
    for (engine::gui::Element* e = &stage->hitTestScreen(screenPoint); e && e != stage;
         e = e->parent()) {
        if (auto* kind = dynamic_cast<Kind*>(e)) return kind;
    }
    return nullptr;
}

}  // namespace

UiTouchFilter::UiTouchFilter(engine::Runtime& runtime, engine::gesture::GestureHub& hub)
    : runtime_(runtime), hub_(hub) {
    filter_ =
        hub_.addTouchFilter([this](engine::gesture::GestureRecogniser& gesture,
                                   const engine::Touch& touch) { return admit(gesture, touch); });
    system_ = runtime_.loop().addSystem(engine::Stage::Gestures, [this] { followPresses(); });
}

UiTouchFilter::~UiTouchFilter() {
    hub_.removeTouchFilter(filter_);
    // The system's callback holds this object, so it has to leave the loop here. Only the address
    // of runtime_ is compared first, because a runtime that is no longer current may already be
    // gone.
    if (engine::Runtime::currentOrNull() == &runtime_) runtime_.loop().removeSystem(system_);
}

engine::gui::Element* UiTouchFilter::uiAt(glm::vec2 screenPoint) {
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return nullptr;
    engine::gui::Element& hit = stage->hitTestScreen(screenPoint);
    // World panels are tried only when the stage itself is the hit. A stage element that is not
    // touchable still covers them and gives null.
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
    // Without a dispatcher the touch is withheld all the same; just the script's notice is left
    // out.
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
    auto lost = [&](const auto& entry) {
        for (const engine::Touch& t : touches)
            if (t.fingerId == entry.first) return false;
        return true;  // lost without an end
    };
    // This runs before the phases are read. Suppose finger 2 vanished over a button and a later
    // finger 2 came down on the map and lifted over that button: the stale entry would click it.
    std::erase_if(pressed_, lost);
    std::erase_if(pressedText_, lost);
    for (const engine::Touch& touch : touches) {
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                touchBegan(touch);
                break;
            case engine::TouchPhase::Ended:
                touchEnded(touch);
                break;
            case engine::TouchPhase::Cancelled:
                pressed_.erase(touch.fingerId);
                pressedText_.erase(touch.fingerId);
                break;
            default:
                break;
        }
    }
}

void UiTouchFilter::touchBegan(const engine::Touch& touch) {
    if (engine::gui::Button* button = buttonAt(touch.position))
        pressed_[touch.fingerId] = engine::Ref<engine::gui::Button>(button);
    auto* input = stageKindAt<engine::gui::TextInput>(touch.position);
    // The lookup covers the stage only, so a touch on a world panel or on the bare map finds no
    // input and takes the focus away too.
    if (input) {
        input->setFocused(true);
    } else if (engine::gui::Stage* stage = engine::gui::Stage::currentOrNull()) {
        if (auto* focused = dynamic_cast<engine::gui::TextInput*>(stage->focus()))
            focused->setFocused(false);
    }
    // When an input was hit as well, no text press is kept, so lifting the finger there follows no
    // link.
    if (auto* text = stageKindAt<engine::gui::RichTextField>(touch.position); text && !input)
        pressedText_[touch.fingerId] = engine::Ref<engine::gui::RichTextField>(text);
}

void UiTouchFilter::touchEnded(const engine::Touch& touch) {
    if (auto found = pressed_.find(touch.fingerId); found != pressed_.end()) {
        // The reference is copied out and the entry erased before the click, so whatever the click
        // sets off finds this press already finished.
        const engine::Ref<engine::gui::Button> button = found->second;
        pressed_.erase(found);
        // Only the place where the finger lifts is compared: sliding off the button and back still
        // clicks, while lifting over another button clicks neither.
        if (button && buttonAt(touch.position) == button.get()) button->click();
    }
    if (auto found = pressedText_.find(touch.fingerId); found != pressedText_.end()) {
        const engine::Ref<engine::gui::RichTextField> text = found->second;
        pressedText_.erase(found);
        engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
        if (text && stage && stageKindAt<engine::gui::RichTextField>(touch.position) == text.get())
            text->clickAt(text->stageToLocal(stage->screenToStage(touch.position)));
    }
}

}  // namespace city
