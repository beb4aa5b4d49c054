/*
 * Converts screen points to world points through a camera and lists the active objects of a tree.
 */
#include "map/MapScreen.h"

#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace city {

std::optional<glm::vec2> worldPointOf(const engine::Camera* camera, const glm::vec3& screen) {
    if (!camera) return std::nullopt;
    // Drops z, as callers test hits in the plane.
    return glm::vec2(camera->screenToWorld(screen));
}

std::optional<glm::vec2> mainWorldPoint(const glm::vec3& screen) {
    return worldPointOf(engine::Camera::main(), screen);
}

std::vector<engine::SceneObject*> activeTree(const engine::SceneObject& root) {
    std::vector<engine::SceneObject*> out;
    // Objects are reached through their Placement; false leaves inactive ones out.
    for (engine::Placement* placement : root.getComponentsInChildren<engine::Placement>(false))
        out.push_back(&placement->sceneObject());
    return out;
}

}  // namespace city
