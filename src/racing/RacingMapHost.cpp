/*
 * Looks up the map root's host by its path, and answers the touch dispatcher only when a host sits
 * on the same object as the dispatcher.
 */
#include "racing/RacingMapHost.h"

#include "engine/scene/SceneObject.h"
#include "script/LuaTouchDispatcher.h"

namespace city {

RacingMapHost* RacingMapHost::current() {
    auto* root = engine::SceneObject::find(LuaTouchDispatcher::kMapRootPath);
    return root ? root->getComponent<RacingMapHost>() : nullptr;
}

LuaTouchDispatcher* RacingMapHost::dispatcher() {
    LuaTouchDispatcher* touch = LuaTouchDispatcher::GetTouchDispacher();
    if (!touch || !touch->sceneObject().getComponent<RacingMapHost>()) return nullptr;
    return touch;
}

}  // namespace city
