#pragma once

#include <cmath>
#include <glm/common.hpp>

namespace engine::tween {

// Rounds to whole units, component-wise for vectors.
inline float snap(float value) {
    return std::round(value);
}
template <class V>
V snap(const V& value) {
    return glm::round(value);
}

}  // namespace engine::tween
