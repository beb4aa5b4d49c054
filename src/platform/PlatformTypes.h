#pragma once

namespace city {

// Registers SDKManager with the type registry (idempotent).
void registerPlatformTypes();

}  // namespace city
