#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/gui/Element.h"

namespace engine::gui {

// An element with ordered children; later children are drawn over earlier
// ones. One child may be the group's mask: it is not drawn, and the other
// children show only where it is opaque (or only where it is not, reversed).
class Group : public Element {
public:
    Group();
    ~Group() override;

    int childCount() const { return static_cast<int>(children_.size()); }
    Element* childAt(int index) const;
    // Takes the child from its previous parent (or from the stage's loose
    // elements) and puts it last; returns it.
    Element& addChild(Element& child);
    // Puts it at `index` (clamped), before the child there.
    Element& addChildAt(Element& child, int index);
    // A new element made straight in the group, last.
    template <class T>
    T& addNew() {
        auto owned = std::make_unique<T>();
        T& element = *owned;
        adopt(std::move(owned));
        return element;
    }
    // The child leaves the group and is kept by the stage; false when it is not a child.
    bool removeChild(Element& child);
    // -1 when it is not a child.
    int childIndex(const Element& child) const;
    void setChildIndex(Element& child, int index);
    // The first child of that name, or null.
    Element* childByName(std::string_view name) const;
    // Names joined by '.', each one a child of the previous ("panel.ok").
    Element* childByPath(std::string_view path) const;

    Element* mask() const { return mask_; }
    bool maskReversed() const { return maskReversed_; }
    // The mask must be a child (null clears it).
    void setMask(Element* mask, bool reversed = false);

    // A plain group takes no touches itself, only through its children, unless opaque.
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool catchesTouches() const override { return opaque_; }

protected:
    void stageChanged(bool added) override;
    void teardown() override;

private:
    friend class Element;
    friend class Stage;

    void adopt(std::unique_ptr<Element> child);
    std::unique_ptr<Element> release(Element& child);
    std::unique_ptr<Element> detach(Element& child);

    std::vector<std::unique_ptr<Element>> children_;
    Element* mask_ = nullptr;
    bool maskReversed_ = false;
    bool opaque_ = false;
};

}  // namespace engine::gui
