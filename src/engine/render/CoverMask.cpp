/*
 * Keeps a grid of bits telling which parts of an image are covered, and answers whether a rect
 * lies wholly within them. Rounding always errs towards "not covered": cover() shrinks a rect to
 * whole cells, while covers() widens it to every cell it touches. reset() does not clear the bits
 * but moves on to a new epoch, and a row counts only if its stamp matches it.
 */
#include "engine/render/CoverMask.h"

#include <algorithm>

namespace engine {

void CoverMask::reset(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    all_ = false;
    if (width != width_ || height != height_ || rowEpoch_.empty()) {
        width_ = width;
        height_ = height;
        cell_ = 1;
        // Doubles the cell until the grid fits. For 4096 x 2160, one-pixel cells give 4097 * 2161,
        // which is over the limit; two-pixel cells give 2049 * 1081, which fits.
        while (static_cast<int64_t>(width_ / cell_ + 1) * (height_ / cell_ + 1) > kMaxCells)
            cell_ *= 2;
        columns_ = (width_ + cell_ - 1) / cell_;
        rows_ = (height_ + cell_ - 1) / cell_;
        words_ = (columns_ + 63) / 64;
        bits_.resize(static_cast<size_t>(words_) * rows_);
        rowEpoch_.assign(rows_, 0);
        epoch_ = 0;
    }
    // When the counter wraps to 0, stamps from long ago could match again, so all are wiped and
    // counting restarts at 1, keeping 0 for "never written".
    if (++epoch_ == 0) {
        std::fill(rowEpoch_.begin(), rowEpoch_.end(), 0);
        epoch_ = 1;
    }
}

uint64_t* CoverMask::rowForWriting(int row) {
    uint64_t* bits = bits_.data() + static_cast<size_t>(row) * words_;
    // The first write since a reset finds stale bits, so the row is zeroed before it is stamped as
    // current.
    if (rowEpoch_[row] != epoch_) {
        std::fill_n(bits, words_, 0);
        rowEpoch_[row] = epoch_;
    }
    return bits;
}

// Whole words in the middle, masked words at the ends.
void CoverMask::setBits(uint64_t* row, int begin, int end) {
    if (begin >= end) return;
    const int first = begin / 64, last = (end - 1) / 64;
    // For begin 70 and end 130, head keeps bits 6 to 63 of word 1 and tail keeps bits 0 and 1 of
    // word 2.
    const uint64_t head = ~uint64_t{0} << (begin % 64);
    const uint64_t tail = ~uint64_t{0} >> (63 - (end - 1) % 64);
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::fill(row + first + 1, row + last, ~uint64_t{0});
    row[last] |= tail;
}

bool CoverMask::allBits(const uint64_t* row, int begin, int end) {
    if (begin >= end) return true;
    const int first = begin / 64, last = (end - 1) / 64;
    const uint64_t head = ~uint64_t{0} << (begin % 64);
    const uint64_t tail = ~uint64_t{0} >> (63 - (end - 1) % 64);
    if (first == last) return (row[first] & head & tail) == (head & tail);
    if ((row[first] & head) != head || (row[last] & tail) != tail) return false;
    return std::all_of(row + first + 1, row + last, [](uint64_t w) { return w == ~uint64_t{0}; });
}

void CoverMask::cover(glm::ivec4 rect) {
    if (all_ || rect.x >= rect.z || rect.y >= rect.w) return;
    // Cells wholly inside; the last row and column end at the image's edge.
    const int c0 = (rect.x + cell_ - 1) / cell_, r0 = (rect.y + cell_ - 1) / cell_;
    // With two-pixel cells and a width of 4097, a rect reaching the edge would lose the
    // half-filled last column by division (2048), so it takes all 2049.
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
    // With two-pixel cells, x from 3 to 5 touches cells 1 and 2, so both must be covered; cover()
    // would mark neither for the same span.
    const int c0 = rect.x / cell_, r0 = rect.y / cell_;
    const int c1 = (rect.z - 1) / cell_ + 1, r1 = (rect.w - 1) / cell_ + 1;
    for (int r = r0; r < r1; ++r) {
        if (rowEpoch_[r] != epoch_) return false;
        if (!allBits(bits_.data() + static_cast<size_t>(r) * words_, c0, c1)) return false;
    }
    return true;
}

}  // namespace engine
