#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/tween/Tween.h"

namespace engine::tween {

// Adds an offset to a value over time, step by step: every step adds only the
// change since the previous step to whatever the value is now. Several such
// tweens on one value therefore add up instead of overwriting each other.
// Instantiated for float, glm::vec2 and glm::vec3.
template <class T>
class BlendTween : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    BlendTween(Getter getter, Setter setter, T offset, float duration);

    // Moves in whole units; the total still adds up to the rounded offset.
    BlendTween& setSnapping(bool snapping);

    const T& offset() const { return offset_; }
    // How much of the offset has been added so far.
    const T& applied() const { return applied_; }

protected:
    void begin() override;
    void apply(float eased, bool runCallbacks) override;

private:
    Getter getter_;
    Setter setter_;
    T offset_;
    T applied_{};
    bool snapping_ = false;
};

extern template class BlendTween<float>;
extern template class BlendTween<glm::vec2>;
extern template class BlendTween<glm::vec3>;

}  // namespace engine::tween
