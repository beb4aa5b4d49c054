#pragma once

namespace city {

// Registers the core's components with the type registry (idempotent):
// Base, Manager, View, Main, NotDes and the core managers.
void registerCoreTypes();

}  // namespace city
