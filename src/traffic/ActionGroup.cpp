/*
 * Walks an object along its waypoints one tween at a time. start looks up the animator and may
 * begin the first leg; each finished leg sets the action back to 0 and calls DOAction again, so
 * the walk feeds itself. It ends when the next index falls outside the list or a waypoint is
 * missing.
 */
#include "traffic/ActionGroup.h"

#include <cstdint>
#include <glm/geometric.hpp>

#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/PlacementTweens.h"

namespace city {

void ActionGroup::start() {
    _animator = sceneObject().getComponent<engine::Animator>();
    if (_autoPlay) DOAction();
}

void ActionGroup::setAction(int action) {
    if (_animator) _animator->setInteger(kActionParameter, action);
}

void ActionGroup::DOAction() {
    const int count = static_cast<int>(_actionGroup.size());
    if (count < 2 || _indexItem < 0 || _indexItem >= count) return;
    ActionItem* from = _actionGroup[_indexItem].get();
    if (_reverse) {
        // Turns round at the last waypoint: with three waypoints and _indexItem 2, 2 + 1 exceeds
        // 2, so the step becomes -1 and the next index is 1.
        if (!_isReversing && int64_t{_indexItem} + curStep > count - 1) {
            _isReversing = true;
            curStep = -1;
        } else if (_isReversing && int64_t{_indexItem} + curStep < 0) {
            _isReversing = false;
            curStep = 1;
        }
    }
    const int64_t next = int64_t{_indexItem} + curStep;
    if (next < 0 || next >= count) return;  // the walk has ended
    _indexItem = static_cast<int>(next);
    ActionItem* to = _actionGroup[_indexItem].get();
    if (!from || !to) return;
    setAction(_isReversing ? to->reversActionIndex : to->actionIndex);

    engine::Placement& self = placement();
    const glm::vec3 start = from->placement().position();
    const glm::vec3 end = to->placement().position();
    self.setLocalAngles(glm::vec3(0.0f));
    self.setPosition(start);
    // A speed of zero or less gives a zero duration, which also avoids dividing by zero.
    const float duration = to->speed > 0.0f ? glm::distance(start, end) / to->speed : 0.0f;
    engine::Ref<ActionGroup> group(this);
    engine::tween::moveTo(self, end, duration, false)
        ->setEase(engine::tween::easeFromIndex(to->easeType))
        .onComplete([group] {
            if (!group) return;
            group->setAction(0);
            group->DOAction();
        });
}

}  // namespace city
