#pragma once

#include "engine/scene/SwitchableComponent.h"

namespace city {

// Keeps its scene object across scene loads.
class NotDes : public engine::SwitchableComponent {
public:
    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
