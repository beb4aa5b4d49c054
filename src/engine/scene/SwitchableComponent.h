#pragma once

#include "engine/scene/Component.h"

namespace engine {

// A component that can be switched on and off on its own; toggling it runs
// onEnable/onDisable when its object is active.
class SwitchableComponent : public Component {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isEnabledSelf() const override { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace engine
