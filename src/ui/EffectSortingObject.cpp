/*
 * Sets the draw order once at start, so later changes of sortIndex have no effect.
 */
#include "ui/EffectSortingObject.h"

#include "engine/scene/SceneObject.h"

namespace city {

void EffectSortingObject::start() {
    engine::Drawable* renderer = r ? r.get() : sceneObject().getComponent<engine::Drawable>();
    if (renderer) renderer->setDrawOrder(sortIndex);
}

}  // namespace city
