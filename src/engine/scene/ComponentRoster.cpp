/*
 * Each component remembers its index in the roster's vector, so leaving needs no search: the last
 * member fills the gap.
 */
#include "engine/scene/ComponentRoster.h"

#include "engine/scene/Component.h"

namespace engine {

void ComponentRoster::join(Component& component) {
    if (component.roster_) return;
    component.roster_ = this;
    component.rosterSlot_ = static_cast<int32_t>(members_.size());
    members_.push_back(&component);
}

void ComponentRoster::leave(Component& component) {
    if (component.roster_ != this) return;
    // The last member takes the leaver's slot.
    Component* last = members_.back();
    members_[component.rosterSlot_] = last;
    last->rosterSlot_ = component.rosterSlot_;
    members_.pop_back();
    // Cleared after the swap, since a leaver in the last slot has just been handed that slot
    // again.
    component.roster_ = nullptr;
    component.rosterSlot_ = -1;
}

}  // namespace engine
