#include "sea/ShipDir.h"

#include "engine/scene/Log.h"

namespace city {

int ShipDir::directionIndex(int dx, int dy) {
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    // Rows by y sign (down, level, up), columns by x sign (left, none, right).
    static constexpr int kTable[3][3] = {{7, 6, 5}, {0, -1, 4}, {1, 2, 3}};
    return kTable[sy + 1][sx + 1];
}

void ShipDir::SetShipDir(int curx, int cury, int targetx, int targety) {
    if (shipEffect.size() != kDirections) {
        engine::log::error("配置8个方向");
        return;
    }
    // Differences in 64 bits: script cells may sit at the ends of the int range.
    const int index = directionIndex(
        static_cast<int>((int64_t{targetx} - curx > 0) - (int64_t{targetx} - curx < 0)),
        static_cast<int>((int64_t{targety} - cury > 0) - (int64_t{targety} - cury < 0)));
    if (index < 0) return;
    SetShipEffect(index);
}

void ShipDir::SetShipEffect(int index) {
    for (size_t i = 0; i < shipEffect.size(); ++i)
        if (engine::SceneObject* image = shipEffect[i].get())
            image->setActive(static_cast<int>(i) == index);
}

}  // namespace city
