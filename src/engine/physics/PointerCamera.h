#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/Ray.h"

namespace engine {

// What pointer picking needs of a camera: a camera component implements it.
// Screen points are in pixels, origin at the bottom left.
class PointerCamera {
public:
    virtual ~PointerCamera() = default;
    virtual glm::vec3 screenToWorld(glm::vec3 screenPoint) const = 0;
    virtual Ray screenPointToRay(glm::vec2 screenPoint) const = 0;
};

}  // namespace engine
