/*
 * Holds either a texture or a sprite, since setting one clears the other, and turns it into a
 * source rect in texels with a tint and a blend mode for painting. Flips are kept apart from the
 * rect and applied only when the source is asked for.
 */
#include "engine/gui/Image.h"

#include <stdexcept>

#include "engine/gui/Group.h"

namespace engine::gui {

void Image::setTexture(Ref<Texture> texture) {
    texture_ = std::move(texture);
    sprite_.reset();
    // Only an image without a size takes the texture's; one already sized stretches the new
    // texture instead.
    if (texture_ && size() == glm::vec2(0.0f))
        setSize({static_cast<float>(texture_->width()), static_cast<float>(texture_->height())});
    changed();
}

void Image::setSprite(Ref<Sprite> sprite) {
    sprite_ = std::move(sprite);
    texture_.reset();
    if (sprite_ && size() == glm::vec2(0.0f)) setSize({sprite_->rect().z, sprite_->rect().w});
    changed();
}

void Image::setColor(glm::vec4 color) {
    color_ = color;
    changed();
}

void Image::setBlendMode(BlendMode mode) {
    blend_ = mode;
    changed();
}

void Image::setFlipX(bool on) {
    flipX_ = on;
    changed();
}

void Image::setFlipY(bool on) {
    flipY_ = on;
    changed();
}

void Image::makeMask(bool reversed) {
    if (!parent()) throw std::logic_error("an image needs a parent group to be its mask");
    // The mask is kept by the group, so this replaces any mask it had.
    parent()->setMask(this, reversed);
}

bool Image::isMask() const {
    return parent() && parent()->mask() == this;
}

bool Image::paintSource(PaintSource& out) const {
    glm::vec4 texels;
    const Texture* texture = nullptr;
    if (sprite_ && sprite_->texture()) {
        const glm::vec4 r = sprite_->rect();
        texture = sprite_->texture().get();
        // Turns origin and size into two corners: (32, 16, 64, 48) becomes (32, 16, 96, 64). A
        // horizontal flip then swaps 32 and 96.
        texels = {r.x, r.y, r.x + r.z, r.y + r.w};
    } else if (texture_) {
        texture = texture_.get();
        texels = {0.0f, 0.0f, static_cast<float>(texture->width()),
                  static_cast<float>(texture->height())};
    } else {
        return false;
    }
    if (flipX_) std::swap(texels.x, texels.z);
    if (flipY_) std::swap(texels.y, texels.w);
    out = {texture, texels, color_, blend_};
    return true;
}

}  // namespace engine::gui
