#pragma once

namespace city {

// Registers SoundManager with the type registry (idempotent).
void registerMediaTypes();

}  // namespace city
