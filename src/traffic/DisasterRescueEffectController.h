#pragma once

#include <vector>

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Shows a rescue scene on a map section: a directional rescue vehicle on
// every marker below the child "s_<section id>", removed again on request
// or before the next scene. A vehicle that cannot load is reported once and
// its markers stay empty.
class DisasterRescueEffectController : public engine::SwitchableComponent {
public:
    static constexpr int kVehicleQueue = 3050;
    static constexpr int kLightQueue = 3060;

    std::vector<engine::Ref<engine::SceneObject>> curShowObjs;

    void EffectStart(int manageType, int sectionId, bool showLight);
    void EffectEnd();

    // "LU", "LD" or "RU" when the marker's name contains it (in that order), else "RD".
    static const char* markerDirection(const std::string& markerName);

    unsigned frameHooks() const override { return 0; }

private:
    void place(engine::SceneObject& marker, const engine::ObjectTemplate& vehicle, bool showLight);
};

}  // namespace city
