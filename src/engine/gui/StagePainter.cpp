/*
 * Paints a tree of GUI elements into a pixel target in software, depth first, so later children
 * land over earlier ones. Preparation runs first, because an element may have no paint source
 * until its texture is built. The walk then alternates between painting an element and painting
 * its children, carrying down the combined transform, alpha and stencil level. Rows may be split
 * into bands that walk the same tree, but the stencil is shared, so a tree with a mask is drawn in
 * one band.
 */
#include "engine/gui/StagePainter.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/assets/Texture.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Group.h"
#include "engine/gui/Stage.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/RenderTarget.h"

namespace engine::gui {

// State of one band. Bands write disjoint rows, rowBegin up to but not including rowEnd, so they
// can run at once without locking the target.
struct StagePainter::Frame {
    PixelTarget target;
    Rasterizer raster;
    int rowBegin = 0;
    int rowEnd = 0;
    bool masked = false;  // a mask is in force, so the stencil is read
};

namespace {

// Calls visit(x, y, local) for every target pixel whose centre falls inside
// the element's rect; `local` is that centre in the element's pixels.
template <class Visit>
void coverRect(const PixelTarget& target, int rowBegin, int rowEnd, const glm::mat3& toStage,
               glm::vec2 size, Visit visit) {
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (glm::vec2 corner : {glm::vec2(0), glm::vec2(size.x, 0), glm::vec2(0, size.y), size}) {
        const glm::vec2 p(toStage * glm::vec3(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)));
    const int y0 = std::max(rowBegin, static_cast<int>(std::floor(lo.y)));
    const int x1 = std::min(target.width, static_cast<int>(std::ceil(hi.x)));
    const int y1 = std::min(rowEnd, static_cast<int>(std::ceil(hi.y)));
    if (x0 >= x1 || y0 >= y1) return;
    const glm::mat3 toLocal = glm::inverse(toStage);
    // One pixel to the right in the target adds a constant local offset, the inverse's first
    // column, so a row needs one full transform at its start.
    const glm::vec2 stepX(toLocal[0]);
    for (int y = y0; y < y1; ++y) {
        glm::vec2 local(toLocal * glm::vec3(x0 + 0.5f, y + 0.5f, 1.0f));
        for (int x = x0; x < x1; ++x, local += stepX) {
            // The box around a rotated rect also holds pixels outside it. Far edges are excluded
            // so abutting rects don't both draw a centre on their shared edge: a 10 wide rect at x
            // = 0.5 covers pixels 0 to 9.
            if (local.x < 0.0f || local.y < 0.0f || local.x >= size.x || local.y >= size.y)
                continue;
            visit(x, y, local);
        }
    }
}

// The texel under `local` (nearest), as 0..1 colour.
glm::vec4 sample(const PaintSource& source, glm::vec2 local, glm::vec2 size) {
    if (!source.texture) return source.color;
    const Texture& t = *source.texture;
    // Maps the local position linearly into the texel rect: texels 32 to 96 over a width of 32 put
    // local 8.5 at 32 + 64 * 8.5 / 32 = 49. A rect with z below x mirrors the image.
    const float u = source.texels.x + (source.texels.z - source.texels.x) * (local.x / size.x);
    const float v = source.texels.y + (source.texels.w - source.texels.y) * (local.y / size.y);
    const int tx = std::clamp(static_cast<int>(std::floor(u)), 0, t.width() - 1);
    const int ty = std::clamp(static_cast<int>(std::floor(v)), 0, t.height() - 1);
    const Texture::Pixel p = t.pixel(tx, ty);
    return glm::vec4(p[0], p[1], p[2], p[3]) * (1.0f / 255.0f) * source.color;
}

// Mixes a source colour into an RGBA8 pixel. Add and Multiply leave the target's alpha alone. With
// Normal at alpha 0.5, source 200 over 100 stores 150; the 0.5 added before the cast rounds to
// nearest instead of down.
void blend(uint8_t* dst, glm::vec4 src, BlendMode mode) {
    const glm::vec4 d = glm::vec4(dst[0], dst[1], dst[2], dst[3]) * (1.0f / 255.0f);
    glm::vec4 out;
    switch (mode) {
        case BlendMode::None:
            out = src;
            break;
        case BlendMode::Add:
            out = glm::vec4(glm::vec3(d) + glm::vec3(src) * src.a, d.a);
            break;
        case BlendMode::Multiply:
            out = glm::vec4(glm::mix(glm::vec3(d), glm::vec3(d) * glm::vec3(src), src.a), d.a);
            break;
        case BlendMode::Normal:
        default:
            out = glm::vec4(glm::mix(glm::vec3(d), glm::vec3(src), src.a),
                            src.a + d.a * (1.0f - src.a));
            break;
    }
    out = glm::clamp(out, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        dst[i] = static_cast<uint8_t>(out[i] * 255.0f + 0.5f);
}

// A cover that isn't positive on both axes means the source fills the element; otherwise the
// smaller size is taken on each axis.
glm::vec2 coveredSize(const Element& element, const PaintSource& source) {
    if (source.cover.x <= 0.0f || source.cover.y <= 0.0f) return element.size();
    return glm::min(element.size(), source.cover);
}

}  // namespace

// Has to run before measuring and drawing, since a text field reports no paint source until its
// texture exists. Hidden children are skipped with their subtrees.
void StagePainter::prepareGraphs(const Group& group) {
    for (int i = 0; i < group.childCount(); ++i) {
        Element* child = group.childAt(i);
        if (!child->visible()) continue;
        child->prepareToPaint();
        if (auto* graph = dynamic_cast<Graph*>(child)) graph->prepare();
        if (auto* inner = dynamic_cast<const Group*>(child)) prepareGraphs(*inner);
    }
}

bool StagePainter::anyMask(const Group& group) {
    if (group.mask()) return true;
    for (int i = 0; i < group.childCount(); ++i)
        if (auto* inner = dynamic_cast<const Group*>(group.childAt(i)); inner && anyMask(*inner))
            return true;
    return false;
}

// Measures the bounding box of each placed rect, so a rotated element counts for more than it
// draws. The result just steers the band count, so an estimate is enough.
double StagePainter::coveredPixels(const Group& group, const glm::mat3& toStage, glm::vec2 target) {
    double pixels = 0.0;
    for (int i = 0; i < group.childCount(); ++i) {
        const Element& child = *group.childAt(i);
        if (!child.visible()) continue;
        const glm::mat3 toChild = toStage * child.localToParent();
        PaintSource source;
        if (child.paintSource(source)) {
            const glm::vec2 size = coveredSize(child, source);
            glm::vec2 lo(1e30f), hi(-1e30f);
            for (glm::vec2 corner :
                 {glm::vec2(0), glm::vec2(size.x, 0), glm::vec2(0, size.y), size}) {
                const glm::vec2 p(toChild * glm::vec3(corner, 1.0f));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            // An element outside the target gives a negative extent, held at zero so two negative
            // sides can't multiply into a positive area.
            const glm::vec2 extent =
                glm::max(glm::min(hi, target) - glm::max(lo, glm::vec2(0.0f)), glm::vec2(0.0f));
            pixels += double(extent.x) * extent.y;
        }
        if (auto* inner = dynamic_cast<const Group*>(&child))
            pixels += coveredPixels(*inner, toChild, target);
    }
    return pixels;
}

void StagePainter::paint(Stage& stage, RenderTarget& target, BandWorkers* workers) {
    const PixelTarget pixels = PixelTarget::of(target);
    drawn_ = 0;
    bands_ = 0;
    if (pixels.empty() || !stage.visible()) return;
    // Held scene objects draw on this thread, before the rows are shared out.
    prepareGraphs(stage);
    // The stencil's saved copies are whole images, so masked trees draw in one band.
    const bool masked = anyMask(stage);
    if (masked) stencil_.assign(static_cast<size_t>(pixels.width) * pixels.height, 0);
    int bands = 1;
    if (workers && !masked) {
        // One band for each full pixelsPerBand_ of coverage, from one up to the thread count: 3.5
        // times that amount on four threads gives 3 bands.
        const double covered =
            coveredPixels(stage, stage.localToParent(), glm::vec2(pixels.width, pixels.height));
        bands = static_cast<int>(
            std::clamp(covered / pixelsPerBand_, 1.0, static_cast<double>(workers->threads())));
    }
    // Rounds up so the bands reach the last row. With 5 rows and 4 bands each takes 2: band 2 gets
    // the one row left, and band 3 would start at 6 and returns at once.
    const int rows = (pixels.height + bands - 1) / bands;
    std::atomic<int> drawn{0};
    auto band = [&](int index) {
        const int begin = index * rows, end = std::min(pixels.height, begin + rows);
        if (begin >= end) return;
        Frame frame{pixels, Rasterizer(pixels, begin, end), begin, end, false};
        int count = 0;
        paintGroup(frame, stage, stage.localToParent(), stage.alpha(), 0, count);
        // Bands count an element whether or not it touches their rows, so band 0's count stands
        // for the whole paint; adding them up would multiply it.
        if (index == 0) drawn = count;
    };
    if (bands == 1)
        band(0);
    else
        workers->run(bands, band);
    drawn_ = drawn;
    bands_ = bands;
}

void StagePainter::paintTree(Group& root, RenderTarget& target) {
    const PixelTarget pixels = PixelTarget::of(target);
    drawn_ = 0;
    if (pixels.empty() || !root.visible()) return;
    // The root draws itself too (a text field or label as a panel's content).
    root.prepareToPaint();
    prepareGraphs(root);
    if (anyMask(root)) stencil_.assign(static_cast<size_t>(pixels.width) * pixels.height, 0);
    Frame frame{pixels, Rasterizer(pixels, 0, pixels.height), 0, pixels.height, false};
    int count = 0;
    paintElement(frame, root, glm::mat3(1.0f), root.alpha(), 0, count);
    drawn_ = count;
}

void StagePainter::paintGroup(Frame& frame, const Group& group, const glm::mat3& toStage,
                              float alpha, uint8_t level, int& count) {
    const Element* mask = group.mask();
    uint8_t inner = level;
    std::vector<uint8_t> saved;
    const bool wasMasked = frame.masked;
    // Levels stop at 254 because 255 marks closed pixels; deeper masks are not applied. A hidden
    // mask doesn't clip either, though it is still left out of the children drawn below.
    if (mask && mask->visible() && level < 254) {
        // Kept so that the group's later siblings find the stencil as it was; put back after the
        // children are drawn.
        saved = stencil_;
        const glm::mat3 maskToStage = toStage * mask->localToParent();
        if (group.maskReversed()) {
            // Inside the mask is closed; the rest stays at this level.
            stencilElement(frame, *mask, maskToStage, level, 255);
        } else {
            // Children must match the raised level exactly, and it is written just where the
            // parent's level stood, so nested masks intersect.
            inner = static_cast<uint8_t>(level + 1);
            stencilElement(frame, *mask, maskToStage, level, inner);
        }
        frame.masked = true;
    }
    for (int i = 0; i < group.childCount(); ++i) {
        const Element& child = *group.childAt(i);
        if (&child == mask || !child.visible()) continue;
        paintElement(frame, child, toStage * child.localToParent(), alpha * child.alpha(), inner,
                     count);
    }
    if (!saved.empty()) stencil_ = std::move(saved);
    frame.masked = wasMasked;
}

void StagePainter::paintElement(Frame& frame, const Element& element, const glm::mat3& toStage,
                                float alpha, uint8_t level, int& count) {
    PaintSource source;
    if (alpha > 0.0f && element.paintSource(source)) {
        source.color.a *= alpha;
        const glm::vec2 size = coveredSize(element, source);
        // The matrix is column-major: with both of these terms zero there is no rotation or skew,
        // and the rect's edges stay aligned with the pixel rows.
        const bool upright = toStage[0].y == 0.0f && toStage[1].x == 0.0f;
        const bool masked = frame.masked && source.clippedByMasks;
        if (upright && !masked && source.blend == BlendMode::Normal && source.texture) {
            // Upright quads go through the rasteriser's sprite path (eight pixels at a time).
            const glm::vec2 a(toStage * glm::vec3(0.0f, 0.0f, 1.0f));
            const glm::vec2 b(toStage * glm::vec3(size, 1.0f));
            frame.raster.drawSpriteRect({a, b}, *source.texture, source.texels, source.color);
        } else {
            const int width = frame.target.width;
            coverRect(frame.target, frame.rowBegin, frame.rowEnd, toStage, size,
                      [&](int x, int y, glm::vec2 local) {
                          if (masked && stencil_[static_cast<size_t>(y) * width + x] != level)
                              return;
                          const glm::vec4 colour = sample(source, local, size);
                          // None replaces the pixel outright, so its transparent texels must be
                          // written too.
                          if (colour.a <= 0.0f && source.blend != BlendMode::None) return;
                          blend(frame.target.row(y) + static_cast<size_t>(x) * 4, colour,
                                source.blend);
                      });
        }
        ++count;
    }
    if (auto* group = dynamic_cast<const Group*>(&element))
        paintGroup(frame, *group, toStage, alpha, level, count);
}

// Element alpha and masks inside the mask's own tree play no part; the source's alpha decides,
// with 0.5 as the cut. A pixel changed to the new value no longer equals the level, so overlapping
// mask parts mark it once.
void StagePainter::stencilElement(Frame& frame, const Element& element, const glm::mat3& toStage,
                                  uint8_t level, uint8_t value) {
    PaintSource source;
    if (element.paintSource(source)) {
        const glm::vec2 size = coveredSize(element, source);
        const int width = frame.target.width;
        coverRect(frame.target, frame.rowBegin, frame.rowEnd, toStage, size,
                  [&](int x, int y, glm::vec2 local) {
                      uint8_t& s = stencil_[static_cast<size_t>(y) * width + x];
                      if (s == level && sample(source, local, size).a >= 0.5f) s = value;
                  });
    }
    if (auto* group = dynamic_cast<const Group*>(&element))
        for (int i = 0; i < group->childCount(); ++i) {
            const Element& child = *group->childAt(i);
            if (child.visible())
                stencilElement(frame, child, toStage * child.localToParent(), level, value);
        }
}

}  // namespace engine::gui
