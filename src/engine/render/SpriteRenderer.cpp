/*
 * Submits the sprite with its object's world matrix and the shared material; a missing sprite or
 * texture ends the draw early.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/render/RenderContext.h"
#include "engine/scene/Transform.h"

namespace engine {

void SpriteRenderer::draw(RenderContext& context) {
    if (!sprite || !sprite->texture()) return;
    Ref<Material> material = sharedMaterial();
    context.drawSprite(transform().localToWorldMatrix(), *sprite, color, flipX, flipY,
                       material.get());
}

}  // namespace engine
