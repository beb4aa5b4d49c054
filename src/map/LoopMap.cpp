/*
 * Moves four tiles each frame so that they stay next to this object's position. Tile 0 goes to the
 * grid cell holding the position, and the others go to neighbouring cells.
 */
#include "map/LoopMap.h"

#include <cmath>

namespace city {

bool LoopMap::ready() const {
    if (baseMaps.size() != kTiles) return false;
    for (const auto& tile : baseMaps)
        if (!tile) return false;
    return mapWidth > 0.0f && mapHeight > 0.0f;
}

void LoopMap::place(size_t tile, float column, float row) {
    vec.x = column * mapWidth;
    vec.y = row * mapHeight;
    baseMaps[tile]->setPosition(vec);
}

void LoopMap::start() {
    if (!ready()) return;
    place(0, 0, 0);
    place(1, 1, 0);
    place(2, 0, 1);
    place(3, 1, 1);
}

void LoopMap::update() {
    if (!ready()) return;
    const glm::vec3 p = placement().position();
    // floor, unlike a cast, rounds down below zero too: x = -10 with width 37.315 gives column -1,
    // placed at -37.315.
    const float a = std::floor(p.x / mapWidth);
    const float b = std::floor(p.y / mapHeight);
    place(0, a, b);
    const glm::vec3 first = baseMaps[0]->position();
    const bool right = p.x - first.x >= 0.0f;
    const bool up = p.y - first.y >= 0.0f;
    place(1, right ? a + 1 : a - 1, b);
    place(2, a, up ? b + 1 : b - 1);
    place(3, a + 1, right && up ? b + 1 : b - 1);
}

}  // namespace city
