/*
 * Has its own scene keep the object when others load.
 */
#include "core/NotDes.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Scene.h"

namespace city {

void NotDes::start() {
    gameObject().scene().dontDestroyOnLoad(gameObject());
}

}  // namespace city
