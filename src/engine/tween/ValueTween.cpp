/*
 * Interpolates a float or vector in a straight line between a start and an end, by the eased
 * progress the base class hands in. begin() has to run before the first apply(), because it
 * settles both ends that apply() reads.
 */
#include "engine/tween/ValueTween.h"

#include "engine/tween/Snap.h"

namespace engine::tween {

template <class T>
ValueTween<T>::ValueTween(Getter getter, Setter setter, T end, float duration)
    : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}

template <class T>
ValueTween<T>& ValueTween<T>::from(T start) {
    from_ = start;
    return *this;
}

template <class T>
ValueTween<T>& ValueTween<T>::setRelative(bool relative) {
    relative_ = relative;
    return *this;
}

template <class T>
ValueTween<T>& ValueTween<T>::setSnapping(bool snapping) {
    snapping_ = snapping;
    return *this;
}

template <class T>
void ValueTween<T>::begin() {
    // With neither a fixed start nor a getter, start_ keeps its zero default.
    if (from_) {
        start_ = *from_;
    } else if (getter_) {
        start_ = getter_();
    }
    // The offset becomes an absolute end here: with start 3 and offset 2, endValue() gives 2
    // before this line and 5 after it.
    if (relative_) end_ = start_ + end_;
    value_ = start_;
}

template <class T>
void ValueTween<T>::apply(float eased, bool) {
    // Exactly the end value at the end, whatever the rounding on the way.
    value_ = eased >= 1.0f ? end_ : start_ + (end_ - start_) * eased;
    if (snapping_) value_ = snap(value_);
    if (setter_) setter_(value_);
}

template class ValueTween<float>;
template class ValueTween<glm::vec2>;
template class ValueTween<glm::vec3>;

}  // namespace engine::tween
