#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat3x3.hpp>

#include "engine/gui/PaintSource.h"

namespace engine {
class BandWorkers;
class RenderTarget;
class Texture;
}  // namespace engine

namespace engine::gui {

class Element;
class Group;
class Stage;

// Draws a stage's elements into a target in child order: each element's
// texture mapped onto its placed rect (nearest texel), masks clipping their
// groups through a stencil of the target's size.
class StagePainter {
public:
    // Shares the rows out among the workers when given (and no mask is in the tree).
    void paint(Stage& stage, RenderTarget& target, BandWorkers* workers = nullptr);
    // Draws a tree on its own (a world panel's), its corner at the target's
    // top-left, on this thread.
    void paintTree(Group& root, RenderTarget& target);
    // Elements drawn by the last paint.
    int drawnCount() const { return drawn_; }
    // Bands of rows the last paint drew in.
    int bandCount() const { return bands_; }
    // The least drawing (covered target pixels) worth a band of its own.
    void setPixelsPerBand(double pixels) { pixelsPerBand_ = pixels; }

private:
    struct Frame;

    static bool anyMask(const Group& group);
    static void prepareGraphs(const Group& group);
    // Target pixels the group's drawn elements cover, overlaps counted again.
    static double coveredPixels(const Group& group, const glm::mat3& toStage, glm::vec2 target);
    void paintGroup(Frame& frame, const Group& group, const glm::mat3& toStage, float alpha,
                    uint8_t level, int& count);
    void paintElement(Frame& frame, const Element& element, const glm::mat3& toStage, float alpha,
                      uint8_t level, int& count);
    // Writes `value` into the stencil where the element (and its children) is
    // opaque and the stencil holds `level`.
    void stencilElement(Frame& frame, const Element& element, const glm::mat3& toStage,
                        uint8_t level, uint8_t value);

    std::vector<uint8_t> stencil_;
    int drawn_ = 0;
    int bands_ = 0;
    // Each band walks the whole tree and a woken helper may start late on a
    // busy machine, so rows are shared out only for about a megapixel of
    // drawing per band: below that one thread finished first in
    // bench_gui_frame (300 elements of 64x64, 1.2 Mpx: 0.45 ms alone, 0.71 ms
    // in two bands).
    double pixelsPerBand_ = 1 << 20;
};

}  // namespace engine::gui
