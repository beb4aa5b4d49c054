/*
 * Builds timer entries over borrowed or owned targets and withholds an engine-object target once
 * it is destroyed.
 */
#include "core/timers/TimerInfo.h"

namespace city {

TimerInfo::TimerInfo(std::string className, ITimerBehaviour& target)
    : className_(std::move(className)), target_(&target) {
    if (auto* object = dynamic_cast<engine::Object*>(&target)) anchor_ = object->anchor();
}

// target_ is declared before owned_, so get() reads the pointer before the move empties the
// argument.
TimerInfo::TimerInfo(std::string className, std::shared_ptr<ITimerBehaviour> target)
    : className_(std::move(className)), target_(target.get()), owned_(std::move(target)) {}

ITimerBehaviour* TimerInfo::target() const {
    if (anchor_ && !anchor_->object) return nullptr;
    return target_;
}

}  // namespace city
