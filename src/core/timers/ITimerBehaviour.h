#pragma once

namespace city {

// What a timer entry ticks.
class ITimerBehaviour {
public:
    virtual ~ITimerBehaviour() = default;
    virtual void TimerUpdate() = 0;
};

}  // namespace city
