#pragma once

#include "core/Manager.h"

namespace city {

// Asset bundles with dependencies and reference counts, and network pictures.
// Registered under its manager name at start-up; its behaviour arrives with
// its own subsystem.
class ResourceManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
