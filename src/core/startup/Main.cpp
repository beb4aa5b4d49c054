/*
 * Hands control to the application facade when the component starts.
 */
#include "core/startup/Main.h"

#include "core/startup/AppFacade.h"

namespace city {

void Main::start() {
    AppFacade::instance().startUp();
}

}  // namespace city
