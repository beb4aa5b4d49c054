/*
 * Gives this object a live child per effect template, skipping empty entries and templates that
 * make nothing.
 */
#include "ui/EffectLoader.h"

#include "engine/scene/SceneObject.h"

namespace city {

void EffectLoader::awake() {
    for (const auto& effect : Effects) {
        if (!effect) continue;
        if (engine::SceneObject* instance = effect->instantiate())
            instance->setParent(&sceneObject(), true);
    }
}

}  // namespace city
