#pragma once

#include "engine/anim/Animator.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// One firework: DoFire sets its animator's "state" to 1 (firing); an event
// at the end of every clip sets it back to 0. Fireworks sharing a clip each
// add their own event and ignore the others'.
class Fireworks : public engine::SwitchableComponent {
public:
    static constexpr const char* kState = "state";
    static constexpr const char* kFireOver = "OnFireOver";

    engine::Animator* fireAnimator() const;

    void DoFire();
    void OnFireOver(int instanceID);

    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
