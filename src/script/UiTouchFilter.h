#pragma once

#include <unordered_map>

#include <glm/vec2.hpp>

#include "engine/gesture/GestureHub.h"
#include "engine/gui/Button.h"
#include "engine/gui/RichTextField.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"

namespace engine {
class Runtime;
}

namespace city {

// Keeps touches that land on touchable UI away from the map's gestures. A
// touch beginning where the UI stage's hit test finds an element other than
// the stage is withheld from every recogniser, and the map's dispatcher hears
// it as a UI touch (for tap recognisers only). A touch that comes down and
// lifts on the same button clicks it, on the stage or on a world panel; on
// the same rich text field it follows the link there. A touch on a text input
// gives it the focus, and one elsewhere takes the focus from it.
// Create it after the hub and destroy it before; main thread only.
class UiTouchFilter {
public:
    UiTouchFilter(engine::Runtime& runtime, engine::gesture::GestureHub& hub);
    ~UiTouchFilter();
    UiTouchFilter(const UiTouchFilter&) = delete;
    UiTouchFilter& operator=(const UiTouchFilter&) = delete;

    // Whether a touch at the screen point (y up) lands on the stage's touchable UI.
    static bool overUi(glm::vec2 screenPoint);
    // The touchable element there: the stage's, or else a world panel's seen
    // through the main camera; null for none.
    static engine::gui::Element* uiAt(glm::vec2 screenPoint);

private:
    bool admit(engine::gesture::GestureRecogniser& gesture, const engine::Touch& touch);
    // Clicks buttons that were pressed and released under the same touch.
    void followPresses();
    static engine::gui::Button* buttonAt(glm::vec2 screenPoint);
    void touchBegan(const engine::Touch& touch);
    void touchEnded(const engine::Touch& touch);

    engine::Runtime& runtime_;
    engine::gesture::GestureHub& hub_;
    engine::gesture::GestureHub::FilterId filter_ = 0;
    engine::PlayerLoop::SystemId system_ = 0;
    std::unordered_map<int, engine::Ref<engine::gui::Button>> pressed_;
    std::unordered_map<int, engine::Ref<engine::gui::RichTextField>> pressedText_;
};

}  // namespace city
