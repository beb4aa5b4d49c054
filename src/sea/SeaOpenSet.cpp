/*
 * Hands out queued cells cheapest first from a binary heap, recycling slot numbers so that equal
 * scores come out in a repeatable order.
 */
#include "sea/SeaOpenSet.h"

#include <algorithm>
#include <functional>

namespace city {

void SeaOpenSet::insert(const SeaCell& cell, int32_t score) {
    int32_t slot = slotCount_;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        ++slotCount_;
    }
    heap_.push_back({score, slot, cell});
    // std::greater turns the standard max-heap into a min-heap, so the front holds the lowest
    // (score, slot).
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

SeaCell SeaOpenSet::takeShortest() {
    if (heap_.empty()) return SeaCell{0, 0};
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
    const Entry taken = heap_.back();
    heap_.pop_back();
    freeSlots_.push_back(taken.slot);
    return taken.cell;
}

void SeaOpenSet::clear() {
    heap_.clear();
    freeSlots_.clear();
    slotCount_ = 0;
}

}  // namespace city
