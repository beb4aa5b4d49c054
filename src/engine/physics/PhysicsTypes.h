#pragma once

namespace engine {

// Registers the physics components with the type registry (once).
void registerPhysicsTypes();

}  // namespace engine
