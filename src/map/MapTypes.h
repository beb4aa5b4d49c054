#pragma once

namespace city {

// Registers the city map's components with the type registry (idempotent).
void registerMapTypes();

}  // namespace city
