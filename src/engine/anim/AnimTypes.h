#pragma once

namespace engine {

// Registers the animator, particle system and timeline holder (once).
void registerAnimTypes();

}  // namespace engine
