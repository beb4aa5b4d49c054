/*
 * Gives managers and views access to the shared managers, and passes their message subscriptions
 * on to the controller.
 */
#include "core/Base.h"

#include "core/AppFacade.h"
#include "core/Controller.h"
#include "core/Manager.h"
#include "core/ManagerName.h"
#include "core/ObjectPoolManager.h"
#include "core/ThreadManager.h"
#include "core/TimerManager.h"

namespace city {

AppFacade& Base::facade() {
    return AppFacade::instance();
}

// A failed lookup is not kept: the slot stays empty and the next call asks the facade again, so a
// manager may be registered after the first request.
Manager* Base::cached(engine::Ref<Manager>& slot, const char* name) {
    if (!slot) slot = engine::Ref<Manager>(facade().getManager<Manager>(name));
    return slot.get();
}

// Null both when nothing is registered under the name and when the registered manager is of
// another type.
TimerManager* Base::timerManager() {
    return dynamic_cast<TimerManager*>(cached(timer_, ManagerName::Timer));
}

ThreadManager* Base::threadManager() {
    return dynamic_cast<ThreadManager*>(cached(thread_, ManagerName::Thread));
}

ObjectPoolManager* Base::objectPoolManager() {
    return dynamic_cast<ObjectPoolManager*>(cached(pool_, ManagerName::ObjectPool));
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
