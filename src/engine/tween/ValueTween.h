#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/tween/Tween.h"

namespace engine::tween {

// Tweens a value reached through a getter and a setter, from the value the
// getter gives when the delay is over (or a fixed start) to an end value.
// Instantiated for float, glm::vec2 and glm::vec3.
template <class T>
class ValueTween : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    ValueTween(Getter getter, Setter setter, T end, float duration);

    // Starts from `start` instead of the getter's value.
    ValueTween& from(T start);
    // Reads the end as an offset from the start value.
    ValueTween& setRelative(bool relative);
    // Rounds every value set to whole units.
    ValueTween& setSnapping(bool snapping);

    const T& startValue() const { return start_; }
    const T& endValue() const { return end_; }
    // The value set by the latest step.
    const T& value() const { return value_; }

protected:
    void begin() override;
    void apply(float eased, bool runCallbacks) override;

    Getter getter_;
    Setter setter_;
    T start_{};
    T end_;
    T value_{};
    std::optional<T> from_;
    bool relative_ = false;
    bool snapping_ = false;
};

extern template class ValueTween<float>;
extern template class ValueTween<glm::vec2>;
extern template class ValueTween<glm::vec3>;

using FloatTween = ValueTween<float>;
using Vector2Tween = ValueTween<glm::vec2>;
using Vector3Tween = ValueTween<glm::vec3>;

}  // namespace engine::tween
