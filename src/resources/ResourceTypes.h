#pragma once

namespace city {

// Registers ResourceManager with the type registry (idempotent).
void registerResourceTypes();

}  // namespace city
