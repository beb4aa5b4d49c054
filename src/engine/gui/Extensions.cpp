/*
 * Keeps one shared table from component address to the game's two hooks; make() supplies the group
 * and constructed() runs the follow-up, and an unknown address gives a plain group and no
 * follow-up.
 */
#include "engine/gui/Extensions.h"

#include "engine/gui/Group.h"
#include "engine/gui/Stage.h"

namespace engine::gui {

Extensions& Extensions::instance() {
    static Extensions extensions;
    return extensions;
}

void Extensions::set(const std::string& url, Factory make, Constructed constructed) {
    // Replaces the whole entry, so a hook left out here drops the one set before.
    entries_[url] = Entry{std::move(make), std::move(constructed)};
}

bool Extensions::remove(const std::string& url) {
    return entries_.erase(url) > 0;
}

bool Extensions::has(const std::string& url) const {
    return entries_.count(url) > 0;
}

void Extensions::clear() {
    entries_.clear();
}

Group& Extensions::make(const std::string& url) const {
    auto found = entries_.find(url);
    // An entry with only a constructed hook still gets a plain group.
    if (found == entries_.end() || !found->second.make) return Stage::create<Group>();
    return found->second.make();
}

void Extensions::constructed(const std::string& url, Group& group) const {
    auto found = entries_.find(url);
    if (found != entries_.end() && found->second.constructed) found->second.constructed(group);
}

}  // namespace engine::gui
