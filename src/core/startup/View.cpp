/*
 * Has the controller forget the view as it is destroyed.
 */
#include "core/startup/View.h"

#include "core/startup/Controller.h"

namespace city {

View::~View() {
    Controller::instance().forgetView(this);
}

}  // namespace city
