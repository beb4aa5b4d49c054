#pragma once

#include "engine/anim/Animator.h"
#include "engine/physics/PressReceiver.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Returns its animator to idle shortly after the "Show" state starts and
// starts the reaction state when the object's collider is pressed.
class CommonAnimatorCtrl : public engine::SwitchableComponent, public engine::PressReceiver {
public:
    static constexpr const char* kStateParameter = "state";
    static constexpr int kIdle = 0;
    static constexpr int kReaction = 12;

    engine::Ref<engine::Animator> animator;

    void start() override;
    void update() override;
    void onPointerPress() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace city
