/*
 * Owns an ordered list of children and moves that ownership between groups, the stage's loose
 * elements and teardown. Adding, removing and releasing take a child out of its group through
 * detach(), which also clears the parent link and the mask. The added and removed hooks run only
 * when a child really enters or leaves the stage, not when it moves between groups on it.
 */
#include "engine/gui/Group.h"

#include <algorithm>
#include <stdexcept>

#include "engine/gui/Stage.h"

namespace engine::gui {

Group::Group() = default;
Group::~Group() = default;

Element* Group::childAt(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

Element& Group::addChild(Element& child) {
    return addChildAt(child, childCount());
}

Element& Group::addChildAt(Element& child, int index) {
    // Walking up from this group finds the child if it is the group or one of its ancestors;
    // accepting it would make a ring of elements owning each other.
    for (const Element* e = this; e; e = e->parent())
        if (e == &child) throw std::logic_error("a UI group cannot hold itself or a parent");
    if (dynamic_cast<Stage*>(&child)) throw std::logic_error("the stage cannot be a child");
    // Read before detaching, because stage() is found through the parent link that detach()
    // clears.
    const bool wasOnStage = child.onStage();
    std::unique_ptr<Element> owned;
    if (child.parent_) {
        owned = child.parent_->detach(child);
    } else if (Stage* s = Stage::currentOrNull()) {
        owned = s->releaseLoose(child);
    }
    if (!owned) throw std::logic_error("a UI element must be made by Stage::create");
    // Clamped after the child has left its old place: addChild() on the first of three children
    // passes 3, two remain, and it goes in at 2, the end.
    index = std::clamp(index, 0, childCount());
    children_.insert(children_.begin() + index, std::move(owned));
    child.parent_ = this;
    const bool nowOnStage = child.onStage();
    if (wasOnStage != nowOnStage) child.stageChanged(nowOnStage);
    changed();
    return child;
}

void Group::adopt(std::unique_ptr<Element> child) {
    Element& added = *child;
    children_.push_back(std::move(child));
    added.parent_ = this;
    if (onStage()) added.stageChanged(true);
    changed();
}

bool Group::removeChild(Element& child) {
    if (child.parent_ != this) return false;
    Stage* s = Stage::currentOrNull();
    // Without a stage nobody could take over ownership, so the child stays where it is.
    if (!s) return false;
    const bool wasOnStage = child.onStage();
    // The removed hooks run after the child has left, so its stage() is already null in them; in
    // release() they run while it is still attached.
    s->keepLoose(detach(child));
    if (wasOnStage) child.stageChanged(false);
    changed();
    return true;
}

int Group::childIndex(const Element& child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i);
    return -1;
}

void Group::setChildIndex(Element& child, int index) {
    const int from = childIndex(child);
    if (from < 0) return;
    auto owned = std::move(children_[static_cast<size_t>(from)]);
    children_.erase(children_.begin() + from);
    // The index counts in the list without the child: moving A to 1 in A B C leaves B C, then
    // gives B A C.
    index = std::clamp(index, 0, childCount());
    children_.insert(children_.begin() + index, std::move(owned));
    changed();
}

Element* Group::childByName(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name() == name) return c.get();
    return nullptr;
}

Element* Group::childByPath(std::string_view path) const {
    const Group* group = this;
    while (true) {
        const size_t dot = path.find('.');
        // For "panel.ok" the first pass looks up "panel" and cuts the path to "ok"; with no dot
        // left, substr takes the whole rest and that child is the answer.
        Element* found = group->childByName(path.substr(0, dot));
        if (!found || dot == std::string_view::npos) return found;
        group = dynamic_cast<const Group*>(found);
        if (!group) return nullptr;
        path.remove_prefix(dot + 1);
    }
}

void Group::setMask(Element* mask, bool reversed) {
    if (mask && mask->parent_ != this)
        throw std::logic_error("a mask must be a child of its group");
    mask_ = mask;
    maskReversed_ = reversed;
    changed();
}

void Group::stageChanged(bool added) {
    Element::stageChanged(added);
    // Goes by index and reads the size again each time, because a hook may change the list and a
    // vector's iterators would not survive that.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->stageChanged(added);
}

std::unique_ptr<Element> Group::detach(Element& child) {
    const int index = childIndex(child);
    if (index < 0) return nullptr;
    auto owned = std::move(children_[static_cast<size_t>(index)]);
    children_.erase(children_.begin() + index);
    child.parent_ = nullptr;
    if (mask_ == &child) mask_ = nullptr;
    return owned;
}

std::unique_ptr<Element> Group::release(Element& child) {
    const bool wasOnStage = child.onStage();
    if (wasOnStage) child.stageChanged(false);
    changed();
    return detach(child);
}

void Group::teardown() {
    // Children first, last to first, so each leaves a group that still exists.
    while (!children_.empty()) {
        Element& last = *children_.back();
        destroyNow(last);
        // Pops the child if it is still at the back, so the loop moves on; only its address is
        // compared, as it may be gone by now.
        if (!children_.empty() && children_.back().get() == &last) children_.pop_back();
    }
    Element::teardown();
}

}  // namespace engine::gui
