#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Placement.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Keeps four copies of a background tile as a two-by-two block around the
// object it sits on (usually a camera), so a background of any extent shows
// with four tiles. Anything but exactly four tiles leaves them alone.
class LoopMap : public engine::SwitchableComponent {
public:
    static constexpr size_t kTiles = 4;

    std::vector<engine::Ref<engine::Placement>> baseMaps;
    float mapWidth = 37.315f;
    float mapHeight = 24.875f;
    // Its z is given to the tiles.
    glm::vec3 vec{0.0f};

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    bool ready() const;
    void place(size_t tile, float column, float row);
};

}  // namespace city
