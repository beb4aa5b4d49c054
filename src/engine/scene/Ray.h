#pragma once

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace engine {

// A half line; the direction is kept normalised so hit distances are world
// units. One type for camera rays and physics picking alike.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    Ray(glm::vec3 from, glm::vec3 towards) : origin(from), direction(glm::normalize(towards)) {}
    glm::vec3 pointAt(float distance) const { return origin + direction * distance; }
    glm::vec3 getPoint(float distance) const { return pointAt(distance); }
};

}  // namespace engine
