#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/Rasterizer.h"

namespace engine {

class BandWorkers;

// Draw calls recorded in order and then replayed band by band, each band on
// whichever worker takes it; every band sees every call in the same order,
// so the picture is the same as drawing straight through.
class DrawList {
public:
    void clear(glm::vec4 color);
    void clearDepth();
    void drawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const DrawState& state);
    void drawSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels, glm::vec4 tint);

    size_t size() const { return ops_.size(); }
    // True when a recorded triangle tests or writes depth.
    bool usesDepth() const { return usesDepth_; }
    // Drops recorded depth clears: nothing will read the depth they reset.
    void skipDepthClears() { skipDepthClears_ = true; }
    // Leaves out what the picture would not show on a target of that size:
    // calls that draw nothing there, and colour draws whose every pixel a
    // later clear or opaque sprite overwrites, or that a later draw of the
    // same cut-out sprite in the same place repeats. `target` is the image
    // drawn into (what a sprite of it shows is still changing). Returns how
    // many calls it left out.
    size_t dropHidden(int width, int height, const Texture* target = nullptr);
    // Called on the band's thread once rows [begin, end) are drawn.
    using BandDone = std::function<void(int begin, int end)>;
    // Draws everything into `target`; without workers in one band on this
    // thread. `bandDone` (optional) sees every band, drawn or not.
    void execute(const PixelTarget& target, BandWorkers* workers,
                 const BandDone& bandDone = nullptr) const;

private:
    enum class Kind : uint8_t { Clear, ClearDepth, Triangle, Sprite };
    struct Op {
        Kind kind;
        uint32_t index;
    };
    struct Triangle {
        RasterVertex a, b, c;
        DrawState state;
    };
    struct SpriteRect {
        glm::vec4 rect;
        const Texture* texture;
        glm::vec4 texels;
        glm::vec4 tint;
        // Several rows read each texel row.
        bool magnified;
        // Every texel opaque, as dropHidden found on the recording thread.
        bool opaque = false;
    };

    void replay(Rasterizer& rasterizer) const;
    // Marks sprite calls that a later call repeats bit for bit and whose
    // texels are all opaque or see-through (so a repeat stores the same pixels).
    std::vector<bool> repeatedLater(const Texture* target) const;
    void drawBand(const PixelTarget& target, int begin, int end, const BandDone& bandDone) const;

    std::vector<Op> ops_;
    std::vector<glm::vec4> clears_;
    std::vector<Triangle> triangles_;
    std::vector<SpriteRect> sprites_;
    bool usesDepth_ = false;
    bool skipDepthClears_ = false;
};

}  // namespace engine
