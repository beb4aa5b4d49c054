#pragma once

#include <glm/vec2.hpp>

namespace engine {

// World-space axis-aligned box around a collider's shape.
struct Bounds {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 center() const { return 0.5f * (min + max); }
    glm::vec2 size() const { return max - min; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

}  // namespace engine
