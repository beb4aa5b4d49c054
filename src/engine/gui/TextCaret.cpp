/*
 * Paints the caret without a texture; the name set here is how TextInput finds it among its
 * children.
 */
#include "engine/gui/TextCaret.h"

namespace engine::gui {

TextCaret::TextCaret() {
    setName("caret");
    setTouchable(false);
}

void TextCaret::setColor(glm::vec4 color) {
    color_ = color;
    changed();
}

bool TextCaret::paintSource(PaintSource& out) const {
    out.texture = nullptr;
    out.color = color_;
    return true;
}

}  // namespace engine::gui
