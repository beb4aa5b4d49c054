#pragma once

#include "core/Manager.h"

namespace city {

// Creates and closes the UI panels scripts ask for.
// Registered under its manager name at start-up; its behaviour arrives with
// its own subsystem.
class PanelManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
