/*
 * Has the shared Controller forget each view as it is destroyed.
 */
#include "core/View.h"

#include "core/Controller.h"

namespace city {

View::~View() {
    Controller::instance().forgetView(this);
}

}  // namespace city
