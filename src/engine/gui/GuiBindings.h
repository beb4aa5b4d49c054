#pragma once

namespace engine::lua {
class State;
}

namespace engine::gui {

// The script surface of the UI toolkit: UiElement and its kinds (text fields
// and inputs among them), UiStage, UiPackages, UiMarkup and UiMotion. Binds after the engine basics
// and the render layer.
class GuiBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine::gui
