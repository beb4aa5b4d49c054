/*
 * Creates tweens through the engine's factory functions and passes each one through linear before
 * returning it. That step sets the ease and, where the caller gave one, the update callback, so
 * the shortcuts differ only in the factory they call and the options they fill in. Completing and
 * killing work on a target object rather than on a returned tween.
 */
#include "core/util/TweenShortcuts.h"

#include "engine/tween/PlacementTweens.h"

namespace city {

// An empty callback is not registered, which lets shortcuts without a callback parameter pass {}
// here. The callback is moved, so the caller's copy is spent afterwards.
void TweenShortcuts::linear(engine::tween::Tween& tween, Callback callback) {
    tween.setEase(engine::tween::Ease::Linear);
    if (callback) tween.onUpdate(std::move(callback));
}

std::shared_ptr<engine::tween::Vector3Tween> TweenShortcuts::DOMove(engine::Placement& transform,
                                                                    const glm::vec3& end,
                                                                    float duration,
                                                                    Callback callback) {
    auto tween = engine::tween::moveTo(transform, end, duration);
    // The factory result is dereferenced without a test, so it must not be null.
    linear(*tween, std::move(callback));
    return tween;
}

std::shared_ptr<engine::tween::ShakeTween> TweenShortcuts::DOShakePosition(
    engine::Placement& transform, float duration, const glm::vec3& strength, int vibrato,
    float randomness, bool snapping, bool fadeOut) {
    // Each setting is copied by name, which keeps the two neighbouring bools, snapping and
    // fadeOut, from being swapped.
    engine::tween::ShakeOptions options;
    options.strength = strength;
    options.vibrato = vibrato;
    options.randomness = randomness;
    options.snapping = snapping;
    options.fadeOut = fadeOut;
    auto tween = engine::tween::shakePosition(transform, duration, options);
    // The ease is set here too, replacing whatever the factory chose for the shake.
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::EulerTween> TweenShortcuts::DORotate(engine::Placement& transform,
                                                                    const glm::vec3& end,
                                                                    float duration) {
    auto tween = engine::tween::rotateTo(transform, end, duration);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::BlendTween<glm::vec3>> TweenShortcuts::DOBlendableMoveBy(
    engine::Placement& transform, const glm::vec3& by, float duration, bool snapping) {
    auto tween = engine::tween::blendMoveBy(transform, by, duration, snapping);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::BlendTween<glm::vec3>> TweenShortcuts::DOBlendableRotateBy(
    engine::Placement& transform, const glm::vec3& by, float duration) {
    auto tween = engine::tween::blendRotateBy(transform, by, duration);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::Vector3Tween> TweenShortcuts::DOScale(engine::Placement& transform,
                                                                     const glm::vec3& end,
                                                                     float duration,
                                                                     Callback callback) {
    auto tween = engine::tween::scaleTo(transform, end, duration);
    linear(*tween, std::move(callback));
    return tween;
}

void TweenShortcuts::DOComplete(engine::Object& target) {
    engine::tween::completeTweens(target, false);
}

int TweenShortcuts::DOKill(engine::Object& target, bool complete) {
    // complete is handed on to the engine, whose count is returned unchanged.
    return engine::tween::killTweens(target, complete);
}

}  // namespace city
