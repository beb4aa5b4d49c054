/*
 * Declares static helpers that start engine tweens on a placement or camera and hand back the
 * typed tween, so callers can configure it further. All of them share the private linear step,
 * which sets the ease and an optional callback. The camera helper is a template and lives here in
 * full, while the rest are plain functions defined elsewhere. No state is held by the class
 * itself.
 */
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/scene/Placement.h"
#include "engine/tween/BlendTween.h"
#include "engine/tween/CameraTweens.h"
#include "engine/tween/EulerTween.h"
#include "engine/tween/ShakeTween.h"
#include "engine/tween/ValueTween.h"

namespace city {

// Tween shortcuts: linear, playing at once; callbacks run on every update.
class TweenShortcuts {
public:
    using Callback = std::function<void()>;

    // Leaving the callback out gives an empty std::function, which linear skips.
    static std::shared_ptr<engine::tween::Vector3Tween> DOMove(engine::Placement& transform,
                                                               const glm::vec3& end, float duration,
                                                               Callback callback = {});
    // No parameter has a default, so every call spells out the full shake, and there is no
    // callback parameter.
    static std::shared_ptr<engine::tween::ShakeTween> DOShakePosition(engine::Placement& transform,
                                                                      float duration,
                                                                      const glm::vec3& strength,
                                                                      int vibrato, float randomness,
                                                                      bool snapping, bool fadeOut);
    static std::shared_ptr<engine::tween::EulerTween> DORotate(engine::Placement& transform,
                                                               const glm::vec3& end,
                                                               float duration);
    // Takes no callback; one can be attached to the returned tween with onUpdate.
    static std::shared_ptr<engine::tween::BlendTween<glm::vec3>> DOBlendableMoveBy(
        engine::Placement& transform, const glm::vec3& by, float duration, bool snapping);
    static std::shared_ptr<engine::tween::BlendTween<glm::vec3>> DOBlendableRotateBy(
        engine::Placement& transform, const glm::vec3& by, float duration);
    static std::shared_ptr<engine::tween::Vector3Tween> DOScale(engine::Placement& transform,
                                                                const glm::vec3& end,
                                                                float duration,
                                                                Callback callback = {});
    // The concept limits Camera to types the engine's orthographic tween supports, without tying
    // this class to one camera type. end is an int, so only whole sizes can be reached: an
    // argument of 5.5 converts to 5 before the cast to float.
    template <engine::tween::OrthographicView Camera>
    static std::shared_ptr<engine::tween::FloatTween> DOOrthoSize(Camera& camera, int end,
                                                                  float duration,
                                                                  Callback callback = {}) {
        auto tween = engine::tween::orthoSizeTo(camera, static_cast<float>(end), duration);
        linear(*tween, std::move(callback));
        return tween;
    }
    // Completes the target's tweens without their callbacks.
    static void DOComplete(engine::Object& target);
    // Returns how many tweens were killed.
    static int DOKill(engine::Object& target, bool complete);

private:
    // Runs on a tween that already exists, so it must follow the factory call.
    static void linear(engine::tween::Tween& tween, Callback callback);
};

}  // namespace city
