#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sea/SeaCell.h"

namespace city {

// Stop positions by NPC id. Entries are visited in storage order: insertion
// order, a removed entry's slot taken by the next addition (most recently
// freed first), so which NPC stops the ship on a shared cell stays stable.
class StopMoveList {
public:
    // False when `npcId` already has a stop position.
    bool add(const std::string& npcId, const SeaCell& cell);
    bool remove(const std::string& npcId);
    // The id of the first entry on `cell`, in storage order.
    std::optional<std::string> firstAt(const SeaCell& cell) const;
    std::optional<SeaCell> find(const std::string& npcId) const;
    size_t size() const { return index_.size(); }

private:
    struct Slot {
        std::string npcId;
        SeaCell cell{0, 0};
        bool used = false;
    };

    std::vector<Slot> slots_;
    std::vector<size_t> freeSlots_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace city
