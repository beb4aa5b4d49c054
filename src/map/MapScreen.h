#pragma once

#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace city {

// Screen pixels to the world plane through a camera; none without one.
std::optional<glm::vec2> worldPointOf(const engine::Camera* camera, const glm::vec3& screen);
// The same through the main camera.
std::optional<glm::vec2> mainWorldPoint(const glm::vec3& screen);
// The object and its active descendants in hierarchy order; empty when the
// object itself is inactive.
std::vector<engine::SceneObject*> activeTree(const engine::SceneObject& root);

}  // namespace city
