#pragma once

#include "engine/scene/SwitchableComponent.h"

namespace city {

// Placed in the first scene: starts the application at its first frame.
class Main : public engine::SwitchableComponent {
public:
    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
