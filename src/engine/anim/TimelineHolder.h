#pragma once

#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

// Keeps a reference to a timeline asset for the scripts that look it up;
// it plays nothing itself.
class TimelineHolder : public SwitchableComponent {
public:
    Ref<Object> timeline;

    unsigned frameHooks() const override { return 0; }
};

}  // namespace engine
