#pragma once

#include <string>

#include "engine/scene/SwitchableComponent.h"

namespace city {

// Diagnostic: when the primary button (or the first touch) is released over
// a picking box that carries a world UI panel, logs the title of the
// panel's button "n0".
class MainRay : public engine::SwitchableComponent {
public:
    // The title logged last; empty until a release hits a titled button.
    const std::string& lastTitle() const { return lastTitle_; }

    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    std::string lastTitle_;
};

}  // namespace city
