#pragma once

#include "core/Manager.h"

namespace city {

// Music, effects and UI sounds through the mixer groups.
// Registered under its manager name at start-up; its behaviour arrives with
// its own subsystem.
class SoundManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
