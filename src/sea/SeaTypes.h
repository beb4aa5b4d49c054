#pragma once

namespace city {

// Registers SeaMapObj and ShipDir with the type registry (idempotent).
void registerSeaTypes();

}  // namespace city
