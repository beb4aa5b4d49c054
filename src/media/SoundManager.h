#pragma once

#include "core/Manager.h"

namespace city {

// The sound manager, registered under its manager name so that scripts find
// it; it holds no state and runs no frame hook (scripts play sound through
// SoundSource and the mixer groups).
class SoundManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
