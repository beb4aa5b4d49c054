/*
 * Stores the switch and refreshes hook delivery; an unchanged value does nothing.
 */
#include "engine/scene/Behaviour.h"

namespace engine {

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refreshEnabledState();
}

}  // namespace engine
