#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/timers/ITimerBehaviour.h"
#include "engine/scene/Object.h"

namespace city {

// One entry of the timer manager's list.
class TimerInfo : public std::enable_shared_from_this<TimerInfo> {
public:
    // `target` must outlive the entry unless it is an engine object, whose
    // destruction the entry notices (it is then skipped).
    TimerInfo(std::string className, ITimerBehaviour& target);
    // An entry that owns its target (script targets).
    TimerInfo(std::string className, std::shared_ptr<ITimerBehaviour> target);

    int64_t tick = 0;
    bool stop = false;
    bool deleted = false;
    const std::string& className() const { return className_; }

    // The target, or null once an engine-object target is destroyed.
    ITimerBehaviour* target() const;

private:
    std::string className_;
    ITimerBehaviour* target_;
    std::shared_ptr<ITimerBehaviour> owned_;
    std::shared_ptr<engine::ObjectAnchor> anchor_;
};

}  // namespace city
