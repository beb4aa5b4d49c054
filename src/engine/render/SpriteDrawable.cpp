#include "engine/render/SpriteDrawable.h"

#include "engine/render/RenderContext.h"
#include "engine/scene/Placement.h"

namespace engine {

void SpriteDrawable::draw(RenderContext& context) {
    if (!sprite || !sprite->texture()) return;
    Ref<Material> material = baseMaterial();
    context.drawSprite(placement().localToWorldMatrix(), *sprite, color, flipX, flipY,
                       material.get());
}

}  // namespace engine
