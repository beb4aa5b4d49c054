/*
 * Abstract contract for tying message names either to a command type, with its factory, or to a
 * view that listens for a list of names, and for handing in a message to be executed.
 */
#pragma once

#include <string>
#include <vector>

#include "core/startup/ICommand.h"
#include "core/startup/IView.h"

namespace city {

class IController {
public:
    virtual ~IController() = default;
    virtual void registerCommand(const std::string& messageName, CommandType type) = 0;
    virtual void registerViewCommand(IView* view, const std::vector<std::string>& names) = 0;
    virtual void executeCommand(const Message& message) = 0;
    virtual void removeCommand(const std::string& messageName) = 0;
    virtual void removeViewCommand(IView* view, const std::vector<std::string>& names) = 0;
    virtual bool hasCommand(const std::string& messageName) = 0;
};

}  // namespace city
