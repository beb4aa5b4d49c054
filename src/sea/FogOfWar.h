#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Drawable.h"
#include "engine/scene/Ref.h"
#include "sea/SeaCell.h"

namespace city {

class SeaMapObj;

// Fog over the sea on show: every cell of the map's closed range starts
// hidden and the ship clears the cells within revealRadius as it sails.
// It follows the sea map of the CameraForSea on its own object; hidden
// cells are drawn as dark quads in front of the sea.
class FogOfWar : public engine::Drawable {
public:
    static constexpr int kDrawOrder = 1000;
    static constexpr int kTransparentQueue = 3000;

    float revealRadius = 2.5f;
    glm::vec4 color{0.05f, 0.08f, 0.16f, 0.85f};
    // World z of the fog, between the sea (z 0) and the camera.
    float depth = -1.0f;

    FogOfWar();

    // Hides the whole sea again; the map is taken afresh on the next frame.
    void Reinitialize();
    // Clears the cells within revealRadius of a world point.
    void RevealAt(glm::vec2 point);
    // Outside the map, or before it is known, cells count as hidden.
    bool IsRevealed(int x, int y) const;
    int64_t revealedCount() const { return revealed_; }
    int64_t cellCount() const { return static_cast<int64_t>(hidden_.size()); }

    void lateUpdate() override;
    void draw(engine::RenderContext& context) override;
    unsigned frameHooks() const override { return kLateUpdate; }

protected:
    // Drawn with the transparent sprites, after them by its draw order.
    int defaultRenderQueue() const override { return kTransparentQueue; }

private:
    bool bind();
    int64_t indexOf(int x, int y) const;

    engine::Ref<SeaMapObj> sea_;
    int32_t halfWidth_ = 0;
    int32_t halfHeight_ = 0;
    std::vector<uint8_t> hidden_;
    int64_t revealed_ = 0;
};

}  // namespace city
