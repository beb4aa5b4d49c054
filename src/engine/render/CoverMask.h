#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {

// Which pixels of an image later draws overwrite, one bit each (one per
// square of pixels on images past kMaxCells). A cell counts as covered only
// when one rect holds all of it, so whatever it reports covered is hidden.
class CoverMask {
public:
    static constexpr int64_t kMaxCells = 2048 * 2048;

    CoverMask() = default;
    CoverMask(int width, int height) { reset(width, height); }

    // Empties the mask for an image of that size, keeping its memory.
    void reset(int width, int height);
    // Rects are (x0, y0, x1, y1) pixel spans, ends excluded, inside the image.
    void cover(glm::ivec4 rect);
    void coverAll() { all_ = true; }
    bool covers(glm::ivec4 rect) const;

private:
    uint64_t* rowForWriting(int row);
    static void setBits(uint64_t* row, int begin, int end);
    static bool allBits(const uint64_t* row, int begin, int end);

    int width_ = 0, height_ = 0;
    int cell_ = 1;
    int columns_ = 0, rows_ = 0, words_ = 0;
    bool all_ = false;
    std::vector<uint64_t> bits_;
    // A row's bits hold only once written since the last reset: resetting
    // costs nothing per row, and rows never covered are never cleared.
    std::vector<uint32_t> rowEpoch_;
    uint32_t epoch_ = 0;
};

}  // namespace engine
