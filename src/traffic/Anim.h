#pragma once

#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Cycles a sprite renderer through its frames at animSpeed frames per second.
class Anim : public engine::SwitchableComponent {
public:
    float animSpeed = 10.0f;
    float animTimeInterval = 0.0f;
    engine::Ref<engine::SpriteDrawable> animRenderer;
    std::vector<engine::Ref<engine::Sprite>> SpriteArray;
    int frameIndex = 0;
    int animLength = 0;
    float animTimer = 0.0f;

    // One frame of `seconds`; at most one sprite advances.
    void step(float seconds);

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace city
