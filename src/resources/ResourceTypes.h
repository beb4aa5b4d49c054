#pragma once

namespace city {

// Registers ResourceManager and WebRequestDownLoad with the type registry (idempotent).
void registerResourceTypes();

}  // namespace city
