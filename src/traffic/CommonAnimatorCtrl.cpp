/*
 * Drives one integer animator parameter from two sides: a press asks for the reaction, and update
 * puts it back to idle during "Show".
 */
#include "traffic/CommonAnimatorCtrl.h"

#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"

namespace city {

void CommonAnimatorCtrl::start() {
    animator = sceneObject().getComponent<engine::Animator>();
}

void CommonAnimatorCtrl::update() {
    if (!animator) return;
    const engine::AnimatorPlayback playback = animator->currentPlayback(0);
    // Written on every update past this point of "Show", not just once.
    if (playback.isName("Show") && playback.normalizedTime > 0.1f)
        animator->setInteger(kStateParameter, kIdle);
}

void CommonAnimatorCtrl::onPointerPress() {
    engine::log::info("CommonAnimatorCtrl pressed: {}", sceneObject().name());
    if (animator) animator->setInteger(kStateParameter, kReaction);
}

}  // namespace city
