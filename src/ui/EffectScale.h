#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Routine.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// One scale and playback speed for a whole effect, applied when they
// change, with an optional restart of the effect every LoopTime seconds.
class EffectScale : public engine::SwitchableComponent {
public:
    glm::vec3 Scale{1.0f};
    glm::vec3 currentScale{1.0f};
    float Speed = 1.0f;
    float currentSpeed = 1.0f;
    bool AutoLoop = false;
    float LoopTime = 0.0f;

    void SetScale();
    // Multiplies the speed of every particle system and animator below by
    // Speed; successive changes compound.
    void SetSpeed();

    void awake() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    engine::Routine loop();
};

}  // namespace city
