/*
 * Holds the one AppFacade and ties its life to the controller and the manager registry. The first
 * instance() builds it and runs initFramework, which registers the start-up command. startUp sends
 * that message and then removes the command, and reset drops all three.
 */
#include "core/startup/AppFacade.h"

#include <memory>

#include "core/startup/Controller.h"
#include "core/startup/NotiConst.h"
#include "core/startup/StartUpCommand.h"

namespace city {
namespace {

// Opens the protected constructor to the singleton's factory only.
struct SingletonFacade : AppFacade {};

std::unique_ptr<AppFacade>& singleton() {
    static std::unique_ptr<AppFacade> instance;
    return instance;
}

}  // namespace

AppFacade& AppFacade::instance() {
    auto& facade = singleton();
    if (!facade) {
        facade = std::make_unique<SingletonFacade>();
        facade->initFramework();
    }
    return *facade;
}

void AppFacade::reset() {
    singleton().reset();
    Controller::reset();
    clearRegistry();
}

void AppFacade::initFramework() {
    // The base call sets controller_, which registerCommand uses, so it has to come first.
    Facade::initFramework();
    registerCommand(NotiConst::START_UP, commandType<StartUpCommand>("StartUpCommand"));
}

void AppFacade::startUp() {
    sendMessageCommand(NotiConst::START_UP);
    removeMultiCommand({NotiConst::START_UP});
}

}  // namespace city
