#pragma once

#include <functional>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/tween/TweenRunner.h"
#include "engine/tween/ValueTween.h"

namespace engine::gui {

// A value the UI animates from one number or vector to another, handed to
// an update callback at every step; nothing is set through it otherwise.
// Ease, delay, target and the one completion callback (a second one
// replaces the first) come from the tween library, whose runner ticks it.
template <class T>
class Motion : public tween::ValueTween<T> {
public:
    using ValueCallback = std::function<void(const T&)>;

    Motion(T from, T to, float duration) : tween::ValueTween<T>(nullptr, nullptr, to, duration) {
        this->from(from);
    }

    // Plays on the current tween runner (the player loop's).
    static std::shared_ptr<Motion> start(T from, T to, float duration) {
        return tween::TweenRunner::current().play(std::make_shared<Motion>(from, to, duration));
    }

    // Runs after every step with the value reached. Replaces the previous one.
    Motion& onValue(ValueCallback callback) {
        if (!callback) {
            this->onUpdate(nullptr);
            return *this;
        }
        std::weak_ptr<tween::Tween> self = this->weak_from_this();
        this->onUpdate([self, callback = std::move(callback)] {
            if (auto alive = std::static_pointer_cast<Motion>(self.lock()))
                callback(alive->value());
        });
        return *this;
    }
};

using FloatMotion = Motion<float>;
using Vector2Motion = Motion<glm::vec2>;
using Vector3Motion = Motion<glm::vec3>;

}  // namespace engine::gui
