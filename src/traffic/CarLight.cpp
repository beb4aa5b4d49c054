/*
 * Gives a car's look its headlight. The shared template is requested once per look, and when it
 * arrives attach makes an instance under the look, sets its render queue and visibility, and has
 * SetCarDirection place it. The placement is chosen by a direction code found in the object's
 * name.
 */
#include "traffic/CarLight.h"

#include <glm/vec3.hpp>
#include <optional>

#include "engine/scene/Placement.h"
#include "traffic/TrafficAssets.h"

namespace city {
namespace {

// The position is local to the look, unlike the angles.
struct LightPlacement {
    const char* code;
    std::optional<glm::vec3> angles;  // world rotation; none keeps it
    glm::vec3 position;
};

// Tested in this order; the first code the look's name contains wins.
constexpr LightPlacement kPlacements[] = {
    {"LU", std::nullopt, {-0.49f, 0.28f, 0.0f}},
    {"RU", glm::vec3(0.0f, 180.0f, 0.0f), {0.46f, 0.29f, 0.0f}},
    {"LD", glm::vec3(180.0f, 0.0f, 0.0f), {-0.48f, -0.28f, 0.0f}},
    {"RD", glm::vec3(180.0f, 180.0f, 0.0f), {0.46f, -0.30f, 0.0f}},
};

}  // namespace

void CarLight::CreateCarLight() {
    // The callback tests this reference, so a template arriving after the look is gone is ignored.
    engine::Ref<CarLight> self(this);
    TrafficAssets::loadShared(kAddress, "Headlight", "cars go on without it",
                              [self](const engine::ObjectTemplate& light) {
                                  if (self) self->attach(light);
                              });
}

void CarLight::attach(const engine::ObjectTemplate& light) {
    engine::SceneObject* instance = light.instantiate(&placement());
    if (!instance) return;
    instance->placement().setLocalPosition(glm::vec3(0.0f));
    instance->setName("CarLight");
    TrafficAssets::setRenderQueue(*instance, kQueue);
    instance->setActive(showLight);
    carLightObj = instance;
    // Needs carLightObj set above, or it would return without placing anything.
    SetCarDirection();
}

void CarLight::SetCarDirection() {
    engine::SceneObject* light = carLightObj.get();
    if (!light) return;
    const std::string& name = sceneObject().name();
    for (const LightPlacement& entry : kPlacements) {
        // A name without a code leaves the headlight where it is, at the look's origin after
        // attach.
        if (name.find(entry.code) == std::string::npos) continue;
        if (entry.angles) light->placement().setAngles(*entry.angles);
        light->placement().setLocalPosition(entry.position);
        return;
    }
}

}  // namespace city
