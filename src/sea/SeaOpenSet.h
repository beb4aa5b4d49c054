#pragma once

#include <cstdint>
#include <vector>

#include "sea/SeaCell.h"

namespace city {

// The path search's open set. Entries sit in storage slots: a new entry takes
// the most recently freed slot, else one past the end. The cheapest entry
// wins, ties going to the lowest slot; a heap keyed by (score, slot) finds it
// without walking every entry. Scores never change once an entry is in.
class SeaOpenSet {
public:
    bool empty() const { return heap_.empty(); }
    size_t size() const { return heap_.size(); }
    void insert(const SeaCell& cell, int32_t score);
    // Removes and returns the cheapest entry; (0, 0) when empty.
    SeaCell takeShortest();
    void clear();

private:
    struct Entry {
        int32_t score;
        int32_t slot;
        SeaCell cell;
        bool operator>(const Entry& other) const {
            return score != other.score ? score > other.score : slot > other.slot;
        }
    };

    std::vector<Entry> heap_;
    std::vector<int32_t> freeSlots_;
    int32_t slotCount_ = 0;
};

}  // namespace city
