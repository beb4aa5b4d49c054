#pragma once

#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Shows one of the ship's eight images by its direction of travel: 0 left,
// then turning clockwise through up (2), right (4) and down (6).
class ShipDir : public engine::SwitchableComponent {
public:
    static constexpr int kDirections = 8;

    std::vector<engine::Ref<engine::SceneObject>> shipEffect;

    // Turns towards the target cell; logs and keeps the image without eight images.
    void SetShipDir(int curx, int cury, int targetx, int targety);
    // Hides every image and shows the one at `index` (none outside the list).
    void SetShipEffect(int index);

    // The image index for a step of signs (dx, dy); -1 for no step.
    static int directionIndex(int dx, int dy);

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
