#pragma once

namespace city {

// Registers NetworkManager with the type registry (idempotent).
void registerNetTypes();

}  // namespace city
