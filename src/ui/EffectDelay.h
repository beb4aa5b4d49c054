#pragma once

#include "engine/scene/SwitchableComponent.h"

namespace city {

// Shows its object's direct children once delayTime has passed, counted in
// real time with ignoreTimeScale (so a paused game does not hold it back).
class EffectDelay : public engine::SwitchableComponent {
public:
    bool activeTool = true;
    float delayTime = 0.0f;
    bool ignoreTimeScale = true;
    float _timer = 0.0f;
    bool _done = false;
    float _lastTime = 0.0f;

    // Hides the children and counts the whole delay again from now.
    void restart();
    void stop() { activeTool = false; }

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void setChildActive(bool value);
    float getDeltaTime();
    float realNow() const;
};

}  // namespace city
