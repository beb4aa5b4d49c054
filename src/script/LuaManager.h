#pragma once

#include "core/Manager.h"

namespace city {

// The script host: interpreter, script bundles and the start-up scripts.
// Registered under its manager name at start-up; its behaviour arrives with
// its own subsystem.
class LuaManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
