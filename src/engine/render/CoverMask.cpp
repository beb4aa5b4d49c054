#include "engine/render/CoverMask.h"

#include <algorithm>

namespace engine {
namespace {

uint64_t bitsFrom(int bit, int count) {
    return (count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1)) << bit;
}

}  // namespace

void CoverMask::reset(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    all_ = false;
    if (width != width_ || height != height_ || rowEpoch_.empty()) {
        width_ = width;
        height_ = height;
        cell_ = 1;
        while (static_cast<int64_t>(width_ / cell_ + 1) * (height_ / cell_ + 1) > kMaxCells)
            cell_ *= 2;
        columns_ = (width_ + cell_ - 1) / cell_;
        rows_ = (height_ + cell_ - 1) / cell_;
        words_ = (columns_ + 63) / 64;
        bits_.resize(static_cast<size_t>(words_) * rows_);
        rowEpoch_.assign(rows_, 0);
        epoch_ = 0;
    }
    if (++epoch_ == 0) {
        std::fill(rowEpoch_.begin(), rowEpoch_.end(), 0);
        epoch_ = 1;
    }
}

uint64_t* CoverMask::rowForWriting(int row) {
    uint64_t* bits = bits_.data() + static_cast<size_t>(row) * words_;
    if (rowEpoch_[row] != epoch_) {
        std::fill_n(bits, words_, 0);
        rowEpoch_[row] = epoch_;
    }
    return bits;
}

void CoverMask::setBits(uint64_t* row, int begin, int end) {
    for (int c = begin; c < end;) {
        const int bit = c % 64, take = std::min(64 - bit, end - c);
        row[c / 64] |= bitsFrom(bit, take);
        c += take;
    }
}

bool CoverMask::allBits(const uint64_t* row, int begin, int end) {
    for (int c = begin; c < end;) {
        const int bit = c % 64, take = std::min(64 - bit, end - c);
        const uint64_t mask = bitsFrom(bit, take);
        if ((row[c / 64] & mask) != mask) return false;
        c += take;
    }
    return true;
}

void CoverMask::cover(glm::ivec4 rect) {
    if (all_ || rect.x >= rect.z || rect.y >= rect.w) return;
    // Cells wholly inside; the last row and column end at the image's edge.
    const int c0 = (rect.x + cell_ - 1) / cell_, r0 = (rect.y + cell_ - 1) / cell_;
    const int c1 = rect.z >= width_ ? columns_ : rect.z / cell_;
    const int r1 = rect.w >= height_ ? rows_ : rect.w / cell_;
    if (c0 == 0 && r0 == 0 && c1 == columns_ && r1 == rows_) {
        all_ = true;
        return;
    }
    for (int r = r0; r < r1; ++r)
        setBits(rowForWriting(r), c0, c1);
}

bool CoverMask::covers(glm::ivec4 rect) const {
    if (all_ || rect.x >= rect.z || rect.y >= rect.w) return true;
    const int c0 = rect.x / cell_, r0 = rect.y / cell_;
    const int c1 = (rect.z - 1) / cell_ + 1, r1 = (rect.w - 1) / cell_ + 1;
    for (int r = r0; r < r1; ++r) {
        if (rowEpoch_[r] != epoch_) return false;
        if (!allBits(bits_.data() + static_cast<size_t>(r) * words_, c0, c1)) return false;
    }
    return true;
}

}  // namespace engine
