#pragma once

#include <optional>

#include "engine/scene/SwitchableComponent.h"

namespace city {

// A clickable area of the map. While the first touch is down, up or held
// still over the area's polygon and not over the UI, it raises
// "OnClickDepartmentArea" with the area's id every frame. The id is the
// name of the area's parent read as a decimal integer.
class DepartmentArea : public engine::SwitchableComponent {
public:
    // None when the parent's name is not a decimal integer.
    std::optional<int> areaId() const;

    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace city
