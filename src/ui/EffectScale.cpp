/*
 * Applies one scale and speed to an effect by comparing the wanted values with the last applied
 * ones each frame. Scale is also applied in awake, while a Speed other than 1 waits for the first
 * update. The optional loop runs beside this as a routine and restarts the children.
 */
#include "ui/EffectScale.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace city {

void EffectScale::awake() {
    SetScale();
    if (AutoLoop && LoopTime > 0.0f) startRoutine(loop());
}

void EffectScale::SetScale() {
    placement().setLocalScale(Scale);
    for (const auto& child : sceneObject().children()) {
        // Children with their own emitter get Scale as well; the others are reset to 1 and so only
        // inherit it from this object.
        const bool particles = child->getComponent<engine::ParticleEmitter>() != nullptr;
        child->placement().setLocalScale(particles ? Scale : glm::vec3(1.0f));
    }
    currentScale = Scale;
}

// Works on the current speeds, not the original ones: Speed 2 and then 3 leaves an emitter at six
// times its first speed.
void EffectScale::SetSpeed() {
    currentSpeed = Speed;
    for (auto* system : sceneObject().getComponentsInChildren<engine::ParticleEmitter>(true))
        system->timeScale *= currentSpeed;
    for (auto* animator : sceneObject().getComponentsInChildren<engine::Animator>(true))
        animator->setSpeed(animator->speed() * currentSpeed);
}

void EffectScale::update() {
    if (Scale != currentScale) SetScale();
    if (Speed != currentSpeed) SetSpeed();
}

engine::Routine EffectScale::loop() {
    for (;;) {
        co_await engine::seconds(LoopTime);
        // Children are visited by handle: a restarted effect may remove itself.
        std::vector<engine::Ref<engine::SceneObject>> children;
        for (const auto& child : sceneObject().children())
            children.emplace_back(*child);
        for (const auto& child : children) {
            if (!child) continue;
            child->setActive(false);
            if (child) child->setActive(true);
        }
        for (auto* animator : sceneObject().getComponentsInChildren<engine::Animator>())
            animator->play(0);
    }
}

}  // namespace city
