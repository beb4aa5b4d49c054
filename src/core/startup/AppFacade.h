#pragma once

#include "core/startup/Facade.h"

namespace city {

// The facade singleton: created on first use, which also registers the
// "StartUp" command.
class AppFacade : public Facade {
public:
    static AppFacade& instance();
    // Drops the facade, the controller and the manager registry; the next
    // instance() starts afresh (a new runtime, tests).
    static void reset();

    void initFramework() override;
    // Runs the start-up command once; later calls find it gone and do nothing.
    void startUp();

protected:
    AppFacade() = default;
};

}  // namespace city
