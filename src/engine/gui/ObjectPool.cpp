/*
 * Recycles UI elements by address. An element the pool knows is either handed out, listed in out_
 * with its address, or kept under that address in kept_; get() and put() move it between the two.
 * A reference turns null when its element is disposed elsewhere, so dead entries are skipped or
 * dropped.
 */
#include "engine/gui/ObjectPool.h"

#include <algorithm>

#include "engine/gui/Group.h"
#include "engine/gui/Packages.h"

namespace engine::gui {

ObjectPool::~ObjectPool() {
    clear();
}

Element& ObjectPool::get(const std::string& url) {
    // A disposed element can't come back through put(), so its entry is dropped here to keep the
    // list from growing.
    std::erase_if(out_, [](const auto& entry) { return !entry.first; });
    auto& kept = kept_[url];
    while (!kept.empty()) {
        Ref<Element> element = kept.back();
        kept.pop_back();
        if (!element) continue;  // disposed while kept
        out_.emplace_back(element, url);
        return *element;
    }
    Element& made = Packages::instance().createObject(url);
    out_.emplace_back(Ref<Element>(made), url);
    return made;
}

bool ObjectPool::put(Element& element) {
    auto found = std::find_if(out_.begin(), out_.end(), [&element](const auto& entry) {
        return entry.first.get() == &element;
    });
    if (found == out_.end()) return false;
    if (Group* parent = element.parent()) parent->removeChild(element);
    // Filed under the address recorded by get(), which must be read before the entry is erased.
    kept_[found->second].push_back(found->first);
    out_.erase(found);
    return true;
}

std::size_t ObjectPool::count(const std::string& url) const {
    auto found = kept_.find(url);
    if (found == kept_.end()) return 0;
    return static_cast<std::size_t>(std::count_if(found->second.begin(), found->second.end(),
                                                  [](const Ref<Element>& e) { return bool(e); }));
}

std::size_t ObjectPool::count() const {
    std::size_t total = 0;
    for (const auto& [url, kept] : kept_)
        total += count(url);
    return total;
}

void ObjectPool::clear() {
    for (auto& [url, kept] : kept_)
        for (Ref<Element>& element : kept)
            if (element) element->dispose();
    kept_.clear();
}

}  // namespace engine::gui
