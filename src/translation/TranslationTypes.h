#pragma once

namespace city {

// Registers GoogleTranslationManager and its helper with the type registry (idempotent).
void registerTranslationTypes();

}  // namespace city
