/*
 * Turns eased progress into increments: begin zeroes the running total, and each apply works out
 * the total now due and adds only its difference from the previous one.
 */
#include "engine/tween/BlendTween.h"

#include "engine/tween/Snap.h"

namespace engine::tween {

template <class T>
BlendTween<T>::BlendTween(Getter getter, Setter setter, T offset, float duration)
    : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), offset_(offset) {}

template <class T>
BlendTween<T>& BlendTween<T>::setSnapping(bool snapping) {
    snapping_ = snapping;
    return *this;
}

template <class T>
void BlendTween<T>::begin() {
    applied_ = T{};
}

template <class T>
void BlendTween<T>::apply(float eased, bool) {
    T wanted = eased >= 1.0f ? offset_ : offset_ * eased;
    // Rounds the running total, not the change, so rounding errors never pile up: an offset of 3
    // at half way adds 2, then 1 at the end.
    if (snapping_) wanted = snap(wanted);
    T change = wanted - applied_;
    applied_ = wanted;
    if (getter_ && setter_) setter_(getter_() + change);
}

template class BlendTween<float>;
template class BlendTween<glm::vec2>;
template class BlendTween<glm::vec3>;

}  // namespace engine::tween
