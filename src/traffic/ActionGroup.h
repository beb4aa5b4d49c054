#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"
#include "traffic/ActionItem.h"

namespace city {

// Moves its object from waypoint to waypoint with each leg's speed and
// easing, telling its animator the action of each leg; with _reverse it
// walks the list back and forth forever.
class ActionGroup : public engine::SwitchableComponent {
public:
    static constexpr const char* kActionParameter = "actionIndex";

    std::vector<engine::Ref<ActionItem>> _actionGroup;
    bool _autoPlay = true;
    bool _reverse = true;
    int _indexItem = 0;
    engine::Ref<engine::Animator> _animator;
    bool _isReversing = false;
    int curStep = 1;

    // Starts the leg from the current waypoint to the next one.
    void DOAction();

    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    void setAction(int action);
};

}  // namespace city
