/*
 * Places children along one axis by their current sizes plus the gap, leaving the other axis
 * alone. The list's own setters and item methods arrange again; a child resized later needs
 * another arrange().
 */
#include "engine/gui/List.h"

#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"

namespace engine::gui {

void List::setDirection(Direction direction) {
    direction_ = direction;
    arrange();
}

void List::setGap(float gap) {
    gap_ = gap;
    arrange();
}

Element& List::addItem(const std::string& url) {
    Element& item = Packages::instance().createObject(url.empty() ? defaultItem_ : url);
    return addElement(item);
}

Element& List::addElement(Element& element) {
    addChild(element);
    arrange();
    return element;
}

bool List::removeElement(Element& element) {
    const bool removed = removeChild(element);
    if (removed) arrange();
    return removed;
}

void List::arrange() {
    const Stage* s = stage();
    // Off stage there is no reading direction to ask for, so a row runs left to right.
    const bool fromRight = direction_ == Direction::Row && s && s->rightToLeft();
    float along = 0.0f;
    for (int i = 0; i < childCount(); ++i) {
        Element& child = *childAt(i);
        if (direction_ == Direction::Column) {
            child.setPosition({child.position().x, along});
            along += child.size().y + gap_;
        } else {
            // From the right, with width 300, gap 10 and children 50 and 80 wide, x is 250 and
            // then 300 - 60 - 80 = 160.
            const float x = fromRight ? size().x - along - child.size().x : along;
            child.setPosition({x, child.position().y});
            along += child.size().x + gap_;
        }
    }
}

}  // namespace engine::gui
