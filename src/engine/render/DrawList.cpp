/*
 * Records clears, triangles and sprites instead of drawing them, then replays them onto an image
 * in horizontal bands. ops_ holds the call order, and each entry points into the array for its
 * kind. dropHidden() belongs between recording and execute(): it removes calls whose result cannot
 * be seen and marks sprites as opaque for the replay. From then on the list is only read, so
 * several threads can replay it at once, each with a rasterizer limited to its own rows.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/assets/Texture.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/CoverMask.h"

namespace engine {
namespace {

// Bands small enough to share out evenly, large enough that each one's
// pass over the call list stays cheap.
constexpr int kBandsPerThread = 4;
constexpr int kMinBandRows = 16;

// One sprite draw, bit for bit (texture, rect, texels, tint bytes): drawn
// again it gives the same pixels.
using Stamp = std::array<uint64_t, 6>;

// Compares floats by their bits, so 0.0 and -0.0 count as different: that can miss a repeat but
// never invent one.
Stamp stampOf(const Texture* texture, glm::vec4 rect, glm::vec4 texels, uint32_t tint) {
    auto pair = [](float a, float b) {
        return uint64_t{std::bit_cast<uint32_t>(a)} << 32 | std::bit_cast<uint32_t>(b);
    };
    return {reinterpret_cast<uintptr_t>(texture),
            pair(rect.x, rect.y),
            pair(rect.z, rect.w),
            pair(texels.x, texels.y),
            pair(texels.z, texels.w),
            tint};
}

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
    // Once set it stays set, even if dropHidden() later removes the triangle.
    usesDepth_ = usesDepth_ || state.depthTest || state.depthWrite;
    triangles_.push_back({a, b, c, state});
}

void DrawList::drawSpriteRect(glm::vec4 rect, const Texture& texture, glm::vec4 texels,
                              glm::vec4 tint) {
    ops_.push_back({Kind::Sprite, static_cast<uint32_t>(sprites_.size())});
    // True when each texel row spans at least two pixel rows: 16 texels over 40 pixels qualify (32
    // <= 40), over 30 they do not. Only the height is looked at.
    const bool magnified = std::abs(texels.w - texels.y) * 2.0f <= std::abs(rect.w - rect.y);
    // Only the texture's address is stored, so the texture has to stay alive until the list has
    // been executed.
    sprites_.push_back({rect, &texture, texels, tint, magnified});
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
                // The opaque mark set by dropHidden() is used only on the magnified path.
                if (s.magnified) {
                    rasterizer.drawMagnifiedSpriteRect(s.rect, *s.texture, s.texels, s.tint,
                                                       s.opaque);
                } else {
                    rasterizer.drawSpriteRect(s.rect, *s.texture, s.texels, s.tint);
                }
                break;
            }
        }
    }
}

// Marks each sprite call that a later identical call redraws. The later copy stores the same
// values in the same pixels, so leaving out the earlier one changes nothing in the end, whatever
// is drawn between them.
std::vector<bool> DrawList::repeatedLater(const Texture* target) const {
    std::vector<bool> repeated(ops_.size(), false);
    // Stamps met walking back from the last call, open addressed; kept by
    // the thread for the next list.
    size_t capacity = 64;
    // A power of two lets a mask wrap the slot number, and at least twice the sprite count
    // guarantees a free slot, so probing ends. 100 sprites get 256 slots.
    while (capacity < 2 * sprites_.size())
        capacity *= 2;
    thread_local std::vector<Stamp> slots;
    thread_local std::vector<uint8_t> used;
    // Stamps from an earlier list may remain here; they are never read, because a slot counts only
    // once its used flag is set again.
    slots.resize(capacity);
    used.assign(capacity, 0);
    for (size_t i = ops_.size(); i-- > 0;) {
        if (ops_[i].kind != Kind::Sprite) continue;
        const SpriteRect& s = sprites_[ops_[i].index];
        // A sprite that samples the target may see other pixels the second time, and a tint below
        // full alpha mixes with what lies beneath; neither is a true repeat.
        if (s.texture == target || Rasterizer::channelByte(s.tint.a) != 255) continue;
        // Every pixel it draws is stored, not blended: a later copy stores the same.
        if (s.texture->alpha() == Texture::Alpha::Blended) continue;
        const uint32_t tint = uint32_t{Rasterizer::channelByte(s.tint.r)} << 16 |
                              uint32_t{Rasterizer::channelByte(s.tint.g)} << 8 |
                              Rasterizer::channelByte(s.tint.b);
        const Stamp stamp = stampOf(s.texture, s.rect, s.texels, tint);
        uint64_t h = 0;
        for (uint64_t word : stamp)
            h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        // Steps to the next slot on a collision. A free slot means this is the last such call,
        // which is kept; an equal stamp means a later copy exists.
        for (size_t slot = (h ^ h >> 29) & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
            if (!used[slot]) {
                used[slot] = 1;
                slots[slot] = stamp;
                break;
            }
            if (slots[slot] == stamp) {
                repeated[i] = true;
                break;
            }
        }
    }
    return repeated;
}

// Removes calls that later ones fully paint over and returns how many went. It works on colour
// only, so anything that may affect depth is kept.
size_t DrawList::dropHidden(int width, int height, const Texture* target) {
    if (width <= 0 || height <= 0 || ops_.empty()) return 0;
    const std::vector<bool> repeated = repeatedLater(target);
    const glm::ivec4 whole(0, 0, width, height);
    // Kept by the thread for the next list: a frame's mask is mostly the same size.
    thread_local CoverMask later;
    later.reset(width, height);
    // Walks back from the last call: what is known to be drawn over grows.
    auto hidden = [&](const Op& op) {
        // Besides answering, this adds the call to the mask, so it must run once per call and
        // strictly from last to first.
        switch (op.kind) {
            case Kind::ClearDepth:
                return false;
            case Kind::Clear:
                // A colour clear fills the whole image, so every sprite before it, and every
                // triangle that writes no depth, is hidden from here on.
                if (later.covers(whole)) return true;
                later.coverAll();
                return false;
            case Kind::Triangle: {
                const Triangle& t = triangles_[op.index];
                // Depth it writes may still decide what later triangles show.
                if (t.state.depthWrite) return false;
                // A triangle can be hidden but never hides others, since its span is only the box
                // around it.
                const auto span = Rasterizer::triangleSpan(t.a.position, t.b.position, t.c.position,
                                                           width, height);
                return span && later.covers(*span);
            }
            case Kind::Sprite:
                break;
        }
        SpriteRect& s = sprites_[op.index];
        if (s.texture->width() <= 0 || s.texture->height() <= 0) return true;
        const auto span = Rasterizer::spriteSpan(s.rect, width, height);
        if (!span) return false;
        // Tested before the sprite itself is added to the mask; the other way round it would hide
        // itself.
        if (later.covers(*span)) return true;
        if (s.texture == target || Rasterizer::channelByte(s.tint.a) != 255) return false;
        // Only a fully opaque texture covers its whole span; others may leave pixels of earlier
        // calls showing.
        if (s.texture->alpha() == Texture::Alpha::Opaque) {
            later.cover(*span);
            s.opaque = true;
        }
        return false;
    };
    std::vector<Op> kept;
    kept.reserve(ops_.size());
    for (size_t i = ops_.size(); i-- > 0;)
        if (!repeated[i] && !hidden(ops_[i])) kept.push_back(ops_[i]);
    // The calls were gathered from last to first, so drawing order has to be restored. The arrays
    // they index are left untouched, which keeps each index valid.
    std::reverse(kept.begin(), kept.end());
    const size_t dropped = ops_.size() - kept.size();
    ops_ = std::move(kept);
    return dropped;
}

void DrawList::drawBand(const PixelTarget& target, int begin, int end,
                        const BandDone& bandDone) const {
    // Rows per band are rounded up, so the last band may reach past the image.
    begin = std::min(begin, target.height);
    end = std::min(end, target.height);
    if (!ops_.empty()) {
        Rasterizer rasterizer(target, begin, end);
        // Either way bandDone runs once for the band. The rethrown error is swallowed by the
        // workers, but reaches execute()'s caller when the image is drawn as a single band.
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
    // An empty list still goes through when there is a bandDone, because its receiver expects
    // every row.
    if (target.empty() || (ops_.empty() && !bandDone)) return;
    const int threads = workers ? workers->threads() : 1;
    // With 1080 rows and 4 threads, 67 possible bands are cut to 16. Each then has 68 rows, and
    // the last runs from 1020 to 1088, trimmed to 1080 by drawBand().
    const int bands = std::clamp(target.height / kMinBandRows, 1, threads * kBandsPerThread);
    if (bands == 1 || !workers) return drawBand(target, 0, target.height, bandDone);
    const int rowsPerBand = (target.height + bands - 1) / bands;
    workers->run(bands, [&](int band) {
        drawBand(target, band * rowsPerBand, (band + 1) * rowsPerBand, bandDone);
    });
}

}  // namespace engine
