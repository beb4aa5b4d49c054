#pragma once

namespace city {

// Registers SoundManager, VideoPlayer and VideoManager with the type registry (idempotent).
void registerMediaTypes();

}  // namespace city
