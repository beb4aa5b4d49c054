#pragma once

#include <string>
#include <vector>

#include "engine/scene/SwitchableComponent.h"

namespace city {

class AppFacade;
class IView;

// Base component of managers and views: the facade and message subscriptions.
// Managers themselves are reached through Services.
class Base : public engine::SwitchableComponent {
public:
    AppFacade& facade();

    // Subscribes `view` to message names; an empty list does nothing.
    void registerMessage(IView* view, const std::vector<std::string>& names);
    void removeMessage(IView* view, const std::vector<std::string>& names);
};

}  // namespace city
