#pragma once

#include <functional>
#include <vector>

#include "engine/anim/ParticleEmitter.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Hides (or destroys) its effect once every particle system below it has
// stopped, calling back first.
class EffectAutoDestruction : public engine::SwitchableComponent {
public:
    std::vector<engine::Ref<engine::ParticleEmitter>> m_particleSystems;
    std::function<void()> m_callback;
    bool m_bDestory = false;

    void Initialize(std::function<void()> callback, bool bDestory);

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace city
