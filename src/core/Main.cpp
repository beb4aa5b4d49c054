/*
 * Starts the whole application through the facade when this component starts.
 */
#include "core/Main.h"

#include "core/AppFacade.h"

namespace city {

void Main::start() {
    AppFacade::instance().startUp();
}

}  // namespace city
