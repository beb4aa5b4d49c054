/*
 * Moves the owning scene object out of reach of scene loads.
 */
#include "core/startup/NotDes.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace city {

void NotDes::start() {
    sceneObject().scene().dontDestroyOnLoad(sceneObject());
}

}  // namespace city
