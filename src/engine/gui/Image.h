#pragma once

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/gui/Element.h"

namespace engine::gui {

// Shows a whole texture or a sprite's rect across its size, tinted.
class Image : public Element {
public:
    const Ref<Texture>& texture() const { return texture_; }
    // Shows the whole texture; clears the sprite.
    void setTexture(Ref<Texture> texture);
    Ref<Sprite> sprite() const { return sprite_; }
    // Shows the sprite's rect; sizes the image to it when it has no size yet.
    void setSprite(Ref<Sprite> sprite);
    glm::vec4 color() const { return color_; }
    void setColor(glm::vec4 color);
    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode mode);
    bool flipX() const { return flipX_; }
    void setFlipX(bool on);
    bool flipY() const { return flipY_; }
    void setFlipY(bool on);

    // Makes the image its parent group's mask (the parent must be a group);
    // reversed masks hide what is under them instead of showing it.
    void makeMask(bool reversed = false);
    bool isMask() const;

    bool paintSource(PaintSource& out) const override;

private:
    Ref<Texture> texture_;
    Ref<Sprite> sprite_;
    glm::vec4 color_{1.0f};
    BlendMode blend_ = BlendMode::Normal;
    bool flipX_ = false;
    bool flipY_ = false;
};

}  // namespace engine::gui
