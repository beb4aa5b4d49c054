#pragma once

#include "core/Manager.h"

namespace city {

// The bridge between the game-server connection and the scripts.
// Registered under its manager name at start-up; its behaviour arrives with
// its own subsystem.
class NetworkManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
