#pragma once

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// The player's home building on a map: day and night images.
class HomeBuildingItem : public engine::SwitchableComponent {
public:
    engine::Ref<engine::SceneObject> dayObj;
    engine::Ref<engine::SceneObject> nightObj;

    void SetBuildToNight(bool value);

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
