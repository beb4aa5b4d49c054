#pragma once

#include "engine/scene/Behaviour.h"

namespace city {

// Keeps its scene object across scene loads.
class NotDes : public engine::Behaviour {
public:
    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
