#pragma once

namespace engine {

// Registers the render components and assets with the type registry (idempotent).
void registerRenderTypes();

}  // namespace engine
