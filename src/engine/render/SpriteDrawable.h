#pragma once

#include <glm/vec4.hpp>

#include "engine/assets/Sprite.h"
#include "engine/render/Drawable.h"

namespace engine {

// Draws a sprite as a quad around its pivot, tinted by its colour and its
// material's colour.
class SpriteDrawable : public Drawable {
public:
    static constexpr float kPixelsPerUnit = 100.0f;
    static constexpr int kTransparentQueue = 3000;

    Ref<Sprite> sprite;
    glm::vec4 color{1.0f};
    bool flipX = false;
    bool flipY = false;

    void draw(RenderContext& context) override;

protected:
    int defaultRenderQueue() const override { return kTransparentQueue; }
};

}  // namespace engine
