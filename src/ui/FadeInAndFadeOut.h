#pragma once

#include "engine/scene/SwitchableComponent.h"

namespace engine {
class SpriteDrawable;
}

namespace city {

// Fades the object's sprite in (2 s) or out (about 3.3 s) together with its
// car lights; effect and night children are shown by a fade in and hidden by
// a fade out. Each switch turns itself off the frame after the alpha left 0..1.
class FadeInAndFadeOut : public engine::SwitchableComponent {
public:
    static constexpr float kFadeInPerSecond = 0.5f;
    static constexpr float kFadeOutPerSecond = 0.3f;

    bool IsFadeIn = false;
    bool IsFadeOut = false;

    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    // One step of `change` alpha; false when the alpha was already outside 0..1.
    bool fade(engine::SpriteDrawable& sprite, float change, bool show);
};

}  // namespace city
