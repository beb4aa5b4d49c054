#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the UI extensions: TweenUtils, UIPanelClickMgr and
// FadeInAndFadeOut. Binds after the tweens, the UI toolkit and the scene.
class UiBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
