/*
 * Keeps an element's placement and maps points between its own pixels, its parent's and the
 * stage's. The setters here store the value and then call changed(), which climbs the parent links
 * to the stage and marks it; off stage there is nothing to mark. Teardown takes the element back
 * from its owner, a group or the stage's loose elements, before passing it on to be freed.
 */
#include "engine/gui/Element.h"

#include <cmath>
#include <stdexcept>

#include <glm/trigonometric.hpp>

#include "engine/gui/Group.h"
#include "engine/gui/Stage.h"

namespace engine::gui {

Element::Element() = default;
Element::~Element() = default;

void Element::setPosition(glm::vec2 position) {
    position_ = position;
    changed();
}
void Element::setSize(glm::vec2 size) {
    size_ = glm::max(size, glm::vec2(0.0f));
    changed();
}
void Element::setPivot(glm::vec2 pivot) {
    pivot_ = pivot;
    changed();
}
void Element::setScale(glm::vec2 scale) {
    scale_ = scale;
    changed();
}
void Element::setRotation(float degrees) {
    rotation_ = degrees;
    changed();
}
void Element::setAlpha(float alpha) {
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
    changed();
}
void Element::setVisible(bool visible) {
    visible_ = visible;
    changed();
}
void Element::setTouchable(bool touchable) {
    touchable_ = touchable;
    changed();
}

Stage* Element::stage() const {
    const Element* top = this;
    while (top->parent_)
        top = top->parent_;
    // The topmost element may be a plain one without a parent, and then the cast gives null.
    return dynamic_cast<Stage*>(const_cast<Element*>(top));
}

void Element::changed() {
    if (Stage* s = stage()) s->markChanged();
}

void Element::stageChanged(bool added) {
    Callback& hook = added ? onAdded_ : onRemoved_;
    if (hook) hook();
}

void Element::dispose() {
    // The stage goes with whoever made it, never from a script.
    if (dynamic_cast<Stage*>(this)) throw std::logic_error("the UI stage cannot be disposed");
    destroyNow(*this);
}

void Element::teardown() {
    // Holds the element through invalidate(), since its owner has given it up by then.
    std::unique_ptr<Element> self;
    if (parent_) {
        self = parent_->release(*this);
    } else if (Stage* s = Stage::currentOrNull(); s && s != this) {
        self = s->releaseLoose(*this);
    }
    invalidate();
    if (self) releaseDestroyed(std::move(self));
}

glm::mat3 Element::localToParent() const {
    // Size (100, 50), pivot (0.5, 0.5), position (10, 20) and 90 degrees at scale 1 give pivotPx
    // (50, 25) and t = (85, -5); the pivot itself still lands on (60, 45), which is position +
    // pivotPx.
    const glm::vec2 pivotPx = pivot_ * size_;
    const float r = glm::radians(rotation_);
    const float c = std::cos(r), s = std::sin(r);
    // parent = position + pivotPx + R * S * (local - pivotPx); y points down,
    // so a positive angle turns clockwise on screen.
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c * scale_.x, s * scale_.x, 0.0f);
    m[1] = glm::vec3(-s * scale_.y, c * scale_.y, 0.0f);
    const glm::vec2 t =
        position_ + pivotPx - glm::vec2(m[0]) * pivotPx.x - glm::vec2(m[1]) * pivotPx.y;
    m[2] = glm::vec3(t, 1.0f);
    return m;
}

glm::mat3 Element::localToStage() const {
    glm::mat3 m = localToParent();
    for (const Group* p = parent_; p; p = p->parent_)
        m = p->localToParent() * m;
    return m;
}

glm::vec2 Element::stageToLocal(glm::vec2 stagePoint) const {
    const glm::mat3 inverse = glm::inverse(localToStage());
    return glm::vec2(inverse * glm::vec3(stagePoint, 1.0f));
}

bool Element::containsLocal(glm::vec2 local) const {
    // The right and bottom edges are outside, so neighbours never both claim a shared edge, and an
    // empty element contains nothing.
    return local.x >= 0.0f && local.y >= 0.0f && local.x < size_.x && local.y < size_.y;
}

}  // namespace engine::gui
