/*
 * Drives one firework through its animator's state. start adds an end event carrying this
 * component's id to each clip and puts the state at 0; DoFire sets 1, and the event comes back
 * through OnFireOver, which restores 0. Without an animator, firing does nothing.
 */
#include "map/Fireworks.h"

#include "engine/anim/AnimationClip.h"
#include "engine/scene/SceneObject.h"

namespace city {

engine::Animator* Fireworks::fireAnimator() const {
    return sceneObject().getComponent<engine::Animator>();
}

void Fireworks::start() {
    engine::Animator* animator = fireAnimator();
    if (animator) {
        for (engine::AnimationClip* clip : animator->clips())
            clip->addEvent({clip->length(), kFireOver, id()});
        animator->setInteger(kState, 0);
    }
    sceneObject().setActive(true);
}

void Fireworks::DoFire() {
    if (engine::Animator* animator = fireAnimator()) animator->setInteger(kState, 1);
}

void Fireworks::OnFireOver(int instanceID) {
    if (instanceID != id()) return;
    if (engine::Animator* animator = fireAnimator()) animator->setInteger(kState, 0);
}

}  // namespace city
