#pragma once

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// On a car's directional look: loads the shared headlight when the look is
// first shown and places and turns it to match the look's direction. A
// headlight that cannot load is reported once for all cars; they go without it.
class CarLight : public engine::SwitchableComponent {
public:
    static constexpr const char* kAddress = "Model/Npc/npc@CarLight";
    static constexpr int kQueue = 3051;

    engine::Ref<engine::SceneObject> carLightObj;
    bool showLight = false;

    void CreateCarLight();
    // Places the headlight by the direction code in the look's name.
    void SetCarDirection();

    void start() override { CreateCarLight(); }
    unsigned frameHooks() const override { return 0; }

private:
    void attach(const engine::ObjectTemplate& light);
};

}  // namespace city
