#pragma once

#include <concepts>
#include <memory>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/ValueTween.h"

namespace engine::tween {

// Anything with an orthographic size (half the view height in world units):
// the camera component, or a stand-in until one exists.
template <class T>
concept OrthographicView = std::derived_from<T, Object> && requires(T& view, float size) {
    { view.orthographicSize() } -> std::convertible_to<float>;
    view.setOrthographicSize(size);
};

// Tweens the view's orthographic size to `end` on TweenRunner::current(),
// with the view as target; the tween ends quietly if the view is destroyed.
template <OrthographicView View>
std::shared_ptr<FloatTween> orthoSizeTo(View& view, float end, float duration) {
    Ref<View> handle(view);
    auto tween = std::make_shared<FloatTween>(
        [handle] { return handle ? static_cast<float>(handle->orthographicSize()) : 0.0f; },
        [handle](const float& size) {
            if (handle) handle->setOrthographicSize(size);
        },
        end, duration);
    tween->setTarget(Ref<Object>(handle));
    return TweenRunner::current().play(tween);
}

}  // namespace engine::tween
