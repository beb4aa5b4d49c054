/*
 * Finds the button a release points at and records its title. Each update turns the release point
 * into a ray from the main camera, casts it into the physics scene and looks for a panel on the
 * object hit. A missing step leaves the last title unchanged.
 */
#include "map/MainRay.h"

#include "engine/gui/Button.h"
#include "engine/gui/Group.h"
#include "engine/gui/WorldPanel.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace city {
namespace {

// The screen point of a release this frame, if any.
std::optional<glm::vec2> releasedAt(const engine::Input& input) {
    // The mouse is asked first, so its position wins when a touch ends in the same frame.
    if (input.mouseButtonUp(0)) return input.mousePosition();
    if (input.touchCount() > 0 && input.touch(0).phase == engine::TouchPhase::Ended)
        return input.touch(0).position;
    return std::nullopt;
}

}  // namespace

void MainRay::update() {
    const auto released = releasedAt(engine::Runtime::current().input());
    engine::Camera* camera = engine::Camera::main();
    engine::Physics* physics = engine::Physics::currentOrNull();
    if (!released || !camera || !physics) return;
    const auto hit = physics->raycast(camera->screenPointToRay(glm::vec3(*released, 0.0f)));
    if (!hit) return;
    auto* panel = hit->collider->sceneObject().findComponent<engine::gui::WorldPanel>();
    engine::gui::Group* root = panel ? panel->content() : nullptr;
    // The cast gives null when "n0" is some other kind of element, which ends the update below.
    auto* button = root ? dynamic_cast<engine::gui::Button*>(root->childByName("n0")) : nullptr;
    if (!button) return;
    lastTitle_ = button->title();
    engine::log::info("{}", lastTitle_);
}

}  // namespace city
