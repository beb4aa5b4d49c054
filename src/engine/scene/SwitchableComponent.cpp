/*
 * Stores a component's own switch, then refreshes its state, ignoring unchanged values.
 */
#include "engine/scene/SwitchableComponent.h"

namespace engine {

void SwitchableComponent::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refreshEnabledState();
}

}  // namespace engine
