#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/render/BandWorkers.h"

namespace engine {
namespace {

// Bands small enough to share out evenly, large enough that each one's
// pass over the call list stays cheap.
constexpr int kBandsPerThread = 4;
constexpr int kMinBandRows = 16;

}  // namespace

void DrawList::clear(glm::vec4 color) {
    ops_.push_back({Kind::Clear, static_cast<uint32_t>(clears_.size())});
    clears_.push_back(color);
}

void DrawList::clearDepth() {
    ops_.push_back({Kind::ClearDepth, 0});
}

void DrawList::drawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                            const DrawState& state) {
    ops_.push_back({Kind::Triangle, static_cast<uint32_t>(triangles_.size())});
    usesDepth_ = usesDepth_ || state.depthTest || state.depthWrite;
    triangles_.push_back({a, b, c, state});
}

void DrawList::drawSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels,
                              glm::vec4 tint) {
    ops_.push_back({Kind::Sprite, static_cast<uint32_t>(sprites_.size())});
    sprites_.push_back({rect, &texture, texels, tint});
}

void DrawList::replay(Rasterizer& rasterizer) const {
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Kind::Clear:
                rasterizer.clear(clears_[op.index]);
                break;
            case Kind::ClearDepth:
                if (!skipDepthClears_) rasterizer.clearDepth();
                break;
            case Kind::Triangle: {
                const Triangle& t = triangles_[op.index];
                rasterizer.drawTriangle(t.a, t.b, t.c, t.state);
                break;
            }
            case Kind::Sprite: {
                const SpriteRect& s = sprites_[op.index];
                rasterizer.drawSpriteRect(s.rect, *s.texture, s.texels, s.tint);
                break;
            }
        }
    }
}

void DrawList::drawBand(const PixelTarget& target, int begin, int end,
                        const BandDone& bandDone) const {
    begin = std::min(begin, target.height);
    end = std::min(end, target.height);
    if (!ops_.empty()) {
        Rasterizer rasterizer(target, begin, end);
        try {
            replay(rasterizer);
        } catch (...) {
            // Whoever waits for the band still gets what was drawn.
            if (bandDone) bandDone(begin, end);
            throw;
        }
    }
    if (bandDone) bandDone(begin, end);
}

void DrawList::execute(const PixelTarget& target, BandWorkers* workers,
                       const BandDone& bandDone) const {
    if (target.empty() || (ops_.empty() && !bandDone)) return;
    const int threads = workers ? workers->threads() : 1;
    const int bands = std::clamp(target.height / kMinBandRows, 1, threads * kBandsPerThread);
    if (bands == 1 || !workers) return drawBand(target, 0, target.height, bandDone);
    const int rowsPerBand = (target.height + bands - 1) / bands;
    workers->run(bands, [&](int band) {
        drawBand(target, band * rowsPerBand, (band + 1) * rowsPerBand, bandDone);
    });
}

}  // namespace engine
