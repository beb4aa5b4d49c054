#pragma once

namespace city {

// Registers SDKManager, Fps and DownloadObbExample with the type registry (idempotent).
void registerPlatformTypes();

}  // namespace city
