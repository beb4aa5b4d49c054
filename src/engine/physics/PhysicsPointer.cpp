// Pointer presses: a click or first touch reaches the PressReceiver
// components of the object under it, a 2D collider first, else a picking box.
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PickBox.h"
#include "engine/physics/PointerCamera.h"
#include "engine/physics/PressReceiver.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine {

SceneObject* Physics::pressAt(glm::vec2 screenPoint) {
    auto* camera = dynamic_cast<PointerCamera*>(pointerCamera_.get());
    if (!camera) return nullptr;
    const glm::vec3 world = camera->screenToWorld({screenPoint, 0.0f});
    // The camera's own colliders (a view-sized trigger box) are not pressed.
    const SceneObject* own = &pointerCamera_->sceneObject();
    SceneObject* target = nullptr;
    for (Collider* hit : overlapPointAll(glm::vec2(world))) {
        if (&hit->sceneObject() == own) continue;
        target = &hit->sceneObject();
        break;
    }
    if (!target) {
        if (auto hit3 = raycast(camera->screenPointToRay(screenPoint)))
            target = &hit3->collider->sceneObject();
    }
    if (!target) return nullptr;
    Ref<SceneObject> guard(target);
    for (size_t i = 0; guard && i < target->components().size(); ++i) {
        Component& component = *target->components()[i];
        auto* receiver = dynamic_cast<PressReceiver*>(&component);
        if (!receiver) continue;
        try {
            receiver->onPointerPress();
        } catch (...) {
            component.reportHookError("onPointerPress");
        }
    }
    return guard.get();
}

void Physics::pollPointer() {
    Input& input = runtime_.input();
    if (input.mouseButtonDown(0)) {
        pressAt(input.mousePosition());
    } else if (input.touchCount() > 0 && input.touch(0).phase == TouchPhase::Began) {
        pressAt(input.touch(0).position);
    }
}

}  // namespace engine
