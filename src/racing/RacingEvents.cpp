#include "racing/RacingEvents.h"

#include "racing/CarMgr.h"

namespace city {

engine::Component* RacingEvents::carComponent(CarMgr& car) {
    return &car;
}

}  // namespace city
