/*
 * Tests a screen point against the colliders of the component's own object, after mapping it to
 * the world and dropping z, since the shapes are 2D.
 */
#include "ui/UIPanelClickMgr.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace city {

bool UIPanelClickMgr::Isclick(glm::vec3 clickScreenPos) const {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    const glm::vec3 world = camera->screenToWorld(clickScreenPos);
    const glm::vec2 point(world.x, world.y);
    // A miss on the polygon still falls through to the box.
    if (auto* polygon = sceneObject().getComponent<engine::PolygonCollider>())
        if (polygon->colliderAt(point)) return true;
    if (auto* box = sceneObject().getComponent<engine::BoxCollider>())
        if (box->colliderAt(point)) return true;
    return false;
}

}  // namespace city
