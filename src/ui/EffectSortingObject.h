#pragma once

#include "engine/render/Drawable.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Gives a renderer (r, else the one on this object) a fixed sorting order.
class EffectSortingObject : public engine::SwitchableComponent {
public:
    bool isAllowCustom = false;
    int sortIndex = 0;
    int curIndex = 0;
    bool isChild = false;
    engine::Ref<engine::Drawable> r;

    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
