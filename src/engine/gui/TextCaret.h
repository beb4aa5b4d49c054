#pragma once

#include "engine/gui/Element.h"

namespace engine::gui {

// The insertion mark of a text input: a plain rect of one colour.
class TextCaret : public Element {
public:
    TextCaret();
    glm::vec4 color() const { return color_; }
    void setColor(glm::vec4 color);
    bool catchesTouches() const override { return false; }
    bool paintSource(PaintSource& out) const override;

private:
    glm::vec4 color_{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace engine::gui
