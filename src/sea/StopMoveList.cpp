/*
 * Keeps stop positions in reusable slots beside a hash index from NPC id to slot number, so a
 * search by id is a single lookup while a search by cell walks the slots in order.
 */
#include "sea/StopMoveList.h"

namespace city {

bool StopMoveList::add(const std::string& npcId, const SeaCell& cell) {
    if (index_.contains(npcId)) return false;
    size_t slot = slots_.size();
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slots_.emplace_back();
    }
    slots_[slot] = Slot{npcId, cell, true};
    index_.emplace(npcId, slot);
    return true;
}

bool StopMoveList::remove(const std::string& npcId) {
    auto found = index_.find(npcId);
    if (found == index_.end()) return false;
    // The slot is blanked, not erased, because the index holds slot numbers that erasing would
    // shift; firstAt skips it as unused.
    slots_[found->second] = Slot{};
    freeSlots_.push_back(found->second);
    index_.erase(found);
    return true;
}

std::optional<std::string> StopMoveList::firstAt(const SeaCell& cell) const {
    for (const Slot& slot : slots_)
        if (slot.used && slot.cell == cell) return slot.npcId;
    return std::nullopt;
}

std::optional<SeaCell> StopMoveList::find(const std::string& npcId) const {
    auto found = index_.find(npcId);
    if (found == index_.end()) return std::nullopt;
    return slots_[found->second].cell;
}

}  // namespace city
