#pragma once

#include "core/Manager.h"

namespace city {

// Translates chat texts for scripts through a web endpoint.
// Registered under its manager name at start-up; its behaviour arrives with
// its own subsystem.
class GoogleTranslationManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
