#pragma once

namespace city {

// Registers the effect components with the type registry (idempotent).
void registerEffectTypes();

}  // namespace city
