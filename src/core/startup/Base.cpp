/*
 * Gives components a short way to the AppFacade singleton and to the Controller, where views
 * subscribe to message names and drop them again without holding either object.
 */
#include "core/startup/Base.h"

#include "core/startup/AppFacade.h"
#include "core/startup/Controller.h"

namespace city {

AppFacade& Base::facade() {
    return AppFacade::instance();
}

void Base::registerMessage(IView* view, const std::vector<std::string>& names) {
    if (names.empty()) return;
    Controller::instance().registerViewCommand(view, names);
}

void Base::removeMessage(IView* view, const std::vector<std::string>& names) {
    if (names.empty()) return;
    Controller::instance().removeViewCommand(view, names);
}

}  // namespace city
