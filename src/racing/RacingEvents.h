#pragma once

#include "racing/RacingEventType.h"
#include "script/LuaTouchDispatcher.h"

namespace city {

class CarMgr;

// Racing events leave through the touch dispatcher beside the map manager,
// synchronously; without a map manager or a dispatcher they are dropped.
class RacingEvents {
public:
    // The dispatcher on the map manager's object; null when either is missing.
    static LuaTouchDispatcher* dispatcher();

    template <class P1>
    static void raise(RacingEventType type, CarMgr& car, const P1& param1, double param2) {
        if (LuaTouchDispatcher* touch = dispatcher())
            touch->dispatchRacingEvent(static_cast<int>(type), carComponent(car), param1, param2);
    }

private:
    static engine::Component* carComponent(CarMgr& car);
};

}  // namespace city
