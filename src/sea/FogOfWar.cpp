/*
 * Keeps one byte per map cell, 1 for hidden and 0 for cleared, and draws the hidden ones. The grid
 * is sized by bind, which lateUpdate and RevealAt call first and which does nothing more once a
 * sea map is held. lateUpdate clears cells around the ship, and draw reads the same bytes through
 * IsRevealed.
 */
#include "sea/FogOfWar.h"

#include <array>
#include <cmath>

#include "engine/render/RenderContext.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "sea/CameraForSea.h"
#include "sea/SeaMapObj.h"

namespace city {

FogOfWar::FogOfWar() {
    setDrawOrder(kDrawOrder);
}

void FogOfWar::Reinitialize() {
    sea_ = nullptr;
    hidden_.clear();
    revealed_ = 0;
    halfWidth_ = halfHeight_ = 0;
}

bool FogOfWar::bind() {
    if (sea_) return true;
    const auto* controller = sceneObject().getComponent<CameraForSea>();
    if (!controller || !controller->seaMapObj) return false;
    sea_ = controller->seaMapObj;
    // The sizes are copied here, so a later change of the map's size has no effect on the fog
    // until Reinitialize drops the map.
    halfWidth_ = sea_->mapWidth();
    halfHeight_ = sea_->mapHeight();
    // Half sizes are capped by the sea map, so this stays bounded.
    hidden_.assign(
        static_cast<size_t>(2 * halfWidth_ + 1) * static_cast<size_t>(2 * halfHeight_ + 1), 1);
    revealed_ = 0;
    return true;
}

int64_t FogOfWar::indexOf(int x, int y) const {
    if (hidden_.empty() || x < -halfWidth_ || x > halfWidth_ || y < -halfHeight_ || y > halfHeight_)
        return -1;
    // Rows follow each other from the lowest y. With half sizes 3 and 2 a row has 7 cells: (-3,
    // -2) is 0, (0, 0) is 2 * 7 + 3 = 17 and (3, 2) is 34.
    return static_cast<int64_t>(y + halfHeight_) * (2 * halfWidth_ + 1) + (x + halfWidth_);
}

bool FogOfWar::IsRevealed(int x, int y) const {
    const int64_t index = indexOf(x, y);
    return index >= 0 && hidden_[static_cast<size_t>(index)] == 0;
}

void FogOfWar::RevealAt(glm::vec2 point) {
    // Written as a negated comparison so that a NaN radius is refused as well as a negative one.
    if (!bind() || !(revealRadius >= 0.0f) || !std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    // The cap turns an infinite radius into a finite one, so r * r below stays finite.
    const float r = std::fmin(revealRadius, static_cast<float>(halfWidth_ + halfHeight_ + 1));
    // The circle's box cut to the grid; a point far off the grid has an empty
    // box, so no bound is converted from a float past the range of int.
    const float left = std::fmax(point.x - r, -halfWidth_ - 1.0f);
    const float right = std::fmin(point.x + r, halfWidth_ + 1.0f);
    const float bottom = std::fmax(point.y - r, -halfHeight_ - 1.0f);
    const float top = std::fmin(point.y + r, halfHeight_ + 1.0f);
    if (left > right || bottom > top) return;
    // Only cell centres count: x 0.3 with radius 2.5 spans -2.2..2.8, which gives cells -2..2.
    const int x0 = static_cast<int>(std::ceil(left));
    const int x1 = static_cast<int>(std::floor(right));
    const int y0 = static_cast<int>(std::ceil(bottom));
    const int y1 = static_cast<int>(std::floor(top));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int64_t index = indexOf(x, y);
            const float dx = static_cast<float>(x) - point.x;
            const float dy = static_cast<float>(y) - point.y;
            // The box may reach one cell past the map, where the index is -1. From (0, 0) with
            // radius 2.5, cell (2, 1) has 5 <= 6.25 and clears, while (2, 2) has 8 and stays.
            if (index < 0 || dx * dx + dy * dy > r * r) continue;
            uint8_t& cell = hidden_[static_cast<size_t>(index)];
            // Counting only cells still hidden keeps revealed_ right when the ship passes again.
            if (cell) ++revealed_;
            cell = 0;
        }
}

void FogOfWar::lateUpdate() {
    if (!bind() || !sea_->player) return;
    RevealAt(glm::vec2(sea_->player->placement().position()));
}

void FogOfWar::draw(engine::RenderContext& context) {
    if (hidden_.empty()) return;
    const std::array<glm::vec2, 4> uv{glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1),
                                      glm::vec2(1, 0)};
    const engine::Material* material = baseMaterial().get();
    // One quad per run of hidden cells in a row.
    for (int y = -halfHeight_; y <= halfHeight_; ++y) {
        int x = -halfWidth_;
        while (x <= halfWidth_) {
            if (IsRevealed(x, y)) {
                ++x;
                continue;
            }
            const int from = x;
            while (x <= halfWidth_ && !IsRevealed(x, y))
                ++x;
            // x is now one past the run: hidden cells 2..4 give from 2 and x 5, so the quad spans
            // 1.5..4.5.
            const float left = static_cast<float>(from) - 0.5f;
            const float right = static_cast<float>(x) - 0.5f;
            const float bottom = static_cast<float>(y) - 0.5f;
            const float top = static_cast<float>(y) + 0.5f;
            context.drawQuad({glm::vec3(left, bottom, depth), glm::vec3(left, top, depth),
                              glm::vec3(right, top, depth), glm::vec3(right, bottom, depth)},
                             uv, color, nullptr, material);
        }
    }
}

}  // namespace city
