/*
 * Keeps the title text itself and passes it to whatever child is named "title". If there is none
 * at paint time, prepareToPaint() makes a text field; ownTitle_ marks it, and only such a field
 * follows the label's colour, font size and bounds.
 */
#include "engine/gui/Label.h"

#include <stdexcept>

namespace engine::gui {

Label::Label() {
    // Groups ignore touches on themselves by default; with this and an untouchable icon, a tap on
    // the icon counts for the label.
    setOpaque(true);
    auto& loader = addNew<Loader>();
    loader.setName(kIconChild);
    loader.setTouchable(false);
}

void Label::setTitle(std::string title) {
    title_ = std::move(title);
    Element* child = childByName("title");
    if (auto* inner = dynamic_cast<Label*>(child)) inner->setTitle(title_);
    if (auto* field = dynamic_cast<TextField*>(child)) field->setText(title_);
    changed();
}

void Label::setTitleColor(glm::vec4 color) {
    titleColor_ = color;
    // A field not made here keeps its own colour; the stored one is used if a field is made later.
    if (TextField* field = titleField(); field && ownTitle_) field->setColor(color);
}

void Label::setTitleFontSize(float size) {
    titleFontSize_ = size;
    if (TextField* field = titleField(); field && ownTitle_) field->setFontSize(size);
}

TextField* Label::titleField() const {
    return dynamic_cast<TextField*>(childByName("title"));
}

void Label::prepareToPaint() {
    if (!childByName("title") && !title_.empty()) {
        auto& field = addNew<TextField>();
        field.setName("title");
        field.setTouchable(false);
        field.setSingleLine(true);
        field.setAlign(text::Align::Center);
        field.setVerticalAlign(text::VerticalAlign::Middle);
        field.setColor(titleColor_);
        field.setFontSize(titleFontSize_);
        field.setText(title_);
        ownTitle_ = true;
    }
    if (TextField* field = titleField(); field && ownTitle_) {
        // Compared first because the setters mark the stage changed even when the value is the
        // same.
        if (field->position() != glm::vec2(0.0f)) field->setPosition(glm::vec2(0.0f));
        if (field->size() != size()) field->setSize(size());
    }
}

Loader& Label::icon() const {
    auto* loader = dynamic_cast<Loader*>(childByName(kIconChild));
    if (!loader) throw std::logic_error("the label's icon loader is gone");
    return *loader;
}

}  // namespace engine::gui
