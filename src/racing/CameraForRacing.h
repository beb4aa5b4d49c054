#pragma once

#include "engine/scene/SwitchableComponent.h"

namespace city {

// Fits the orthographic camera on its own object to the road: the road's
// width fills the screen's width and the view starts at y = 0.
class CameraForRacing : public engine::SwitchableComponent {
public:
    // Orthographic size that fits a road of `trackWidth` pixels of art.
    static float sizeFor(float trackWidth, int screenWidth, int screenHeight);

    void SetRacingCamera();

    void start() override { SetRacingCamera(); }
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
