#pragma once

#include "core/Manager.h"

namespace city {

// Keeps the manager host alive across scene loads, the screen awake and the
// frame rate at the platform's default. Resource preparation and the script
// start-up it drives arrive with the script host.
class GameManager : public Manager {
public:
    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
