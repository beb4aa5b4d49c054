#pragma once

namespace city {

// Registers CarMgr, TrackMgr and CameraForRacing with the type registry (idempotent).
void registerRacingTypes();

}  // namespace city
