#pragma once

namespace city {

// Registers GoogleTranslationManager with the type registry (idempotent).
void registerTranslationTypes();

}  // namespace city
