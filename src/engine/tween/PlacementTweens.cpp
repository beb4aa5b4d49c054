/*
 * Builds ready-made tweens for a placement and starts them. Each shortcut wraps the placement in a
 * handle, captures that handle in the getter and setter, constructs the tween with its options and
 * passes it to playOn, which sets the target and hands it to the current runner. The last two
 * functions address the runner by target instead of by tween.
 */
#include "engine/tween/PlacementTweens.h"

#include "engine/tween/TweenRunner.h"

namespace engine::tween {
namespace {

// Accessors through a handle, so a tween outliving its placement touches nothing.
using Handle = Ref<Placement>;

// Sets the target before playing, so the runner receives a tween that is already tied to its
// placement.
template <class TweenType>
std::shared_ptr<TweenType> playOn(Placement& placement, std::shared_ptr<TweenType> tween) {
    tween->setTarget(Ref<Object>(placement));
    return TweenRunner::current().play(std::move(tween));
}

auto positionGetter(Handle handle) {
    // The zero vector is only a placeholder for a lost placement; the matching setter checks the
    // handle too, so it is not written anywhere.
    return [handle] { return handle ? handle->position() : glm::vec3{}; };
}

auto positionSetter(Handle handle) {
    return [handle](const glm::vec3& position) {
        if (handle) handle->setPosition(position);
    };
}

}  // namespace

std::shared_ptr<Vector3Tween> moveTo(Placement& placement, const glm::vec3& end, float duration,
                                     bool snapping) {
    Handle handle(placement);
    auto tween = std::make_shared<Vector3Tween>(positionGetter(handle), positionSetter(handle), end,
                                                duration);
    tween->setSnapping(snapping);
    return playOn(placement, tween);
}

// The getter is read again at every step, so movement from elsewhere is kept: if x was pushed from
// 5 to 7 between steps and this step adds 1, the result is 8.
std::shared_ptr<BlendTween<glm::vec3>> blendMoveBy(Placement& placement, const glm::vec3& offset,
                                                   float duration, bool snapping) {
    Handle handle(placement);
    auto tween = std::make_shared<BlendTween<glm::vec3>>(positionGetter(handle),
                                                         positionSetter(handle), offset, duration);
    // Set before playOn so that the first step is already snapped.
    tween->setSnapping(snapping);
    return playOn(placement, tween);
}

std::shared_ptr<EulerTween> rotateTo(Placement& placement, const glm::vec3& end, float duration) {
    Handle handle(placement);
    auto tween =
        std::make_shared<EulerTween>([handle] { return handle ? handle->angles() : glm::vec3{}; },
                                     [handle](const glm::vec3& angles) {
                                         if (handle) handle->setAngles(angles);
                                     },
                                     end, duration);
    return playOn(placement, tween);
}

std::shared_ptr<BlendTween<glm::vec3>> blendRotateBy(Placement& placement, const glm::vec3& offset,
                                                     float duration) {
    Handle handle(placement);
    // Euler angles read back from a rotation are not unique, so rather than
    // adding to them each step turns the rotation by the step's change: the
    // getter reports no change and the setter receives the step's turn.
    auto tween = std::make_shared<BlendTween<glm::vec3>>(
        [] { return glm::vec3{}; },
        [handle](const glm::vec3& turn) {
            // Multiplying on the left applies the turn about the world axes, after the current
            // rotation. With an offset of 90 degrees, eased values 0.25 and 0.5 each turn it by
            // 22.5.
            if (handle) handle->setRotation(quatFromEulerDegrees(turn) * handle->rotation());
        },
        offset, duration);
    return playOn(placement, tween);
}

std::shared_ptr<Vector3Tween> scaleTo(Placement& placement, const glm::vec3& end, float duration) {
    Handle handle(placement);
    // A lost placement reads as scale one, the neutral scale, where the position getter falls back
    // to zero.
    auto tween = std::make_shared<Vector3Tween>(
        [handle] { return handle ? handle->localScale() : glm::vec3{1.0f}; },
        [handle](const glm::vec3& scale) {
            if (handle) handle->setLocalScale(scale);
        },
        end, duration);
    return playOn(placement, tween);
}

std::shared_ptr<ShakeTween> shakePosition(Placement& placement, float duration,
                                          ShakeOptions options) {
    Handle handle(placement);
    // Must happen before construction, because the tween copies the options. A seed of 0 is
    // replaced by the runner's next seed; any other is kept, so the caller can repeat a shake.
    if (options.seed == 0) options.seed = TweenRunner::current().nextSeed();
    auto tween = std::make_shared<ShakeTween>(positionGetter(handle), positionSetter(handle),
                                              duration, options);
    return playOn(placement, tween);
}

int completeTweens(Object& target, bool runCallbacks) {
    return TweenRunner::current().completeTarget(Ref<Object>(target), runCallbacks);
}

int killTweens(Object& target, bool completeFirst) {
    return TweenRunner::current().killTarget(Ref<Object>(target), completeFirst);
}

}  // namespace engine::tween
