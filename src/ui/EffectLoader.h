#pragma once

#include <vector>

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Instantiates its effect templates as children when created.
class EffectLoader : public engine::SwitchableComponent {
public:
    std::vector<engine::Ref<engine::ObjectTemplate>> Effects;

    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
