#pragma once

namespace city {

// Registers the traffic components with the type registry (idempotent).
void registerTrafficTypes();

}  // namespace city
