#pragma once

#include "engine/scene/SwitchableComponent.h"

namespace city {

// One waypoint of an ActionGroup, on the waypoint's own object: its
// position is the object's, its values are those of the leg that ends here.
class ActionItem : public engine::SwitchableComponent {
public:
    int actionIndex = 0;
    int reversActionIndex = 0;
    float speed = 1.0f;
    int easeType = 1;  // linear

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
