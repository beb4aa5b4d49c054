#pragma once

#include "core/Manager.h"

namespace city {

// The chat-translation manager, registered under its manager name so that
// scripts find it; it holds no state and runs no frame hook.
class GoogleTranslationManager : public Manager {
public:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
