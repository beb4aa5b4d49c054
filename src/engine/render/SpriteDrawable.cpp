/*
 * Hands the sprite, tint and flips to the context as they stand at each draw; without a textured
 * sprite nothing is drawn.
 */
#include "engine/render/SpriteDrawable.h"

#include "engine/render/RenderContext.h"
#include "engine/scene/Placement.h"

namespace engine {

void SpriteDrawable::draw(RenderContext& context) {
    if (!sprite || !sprite->texture()) return;
    context.drawSprite(placement().localToWorldMatrix(), *sprite, color, flipX, flipY,
                       drawnMaterial());
}

}  // namespace engine
