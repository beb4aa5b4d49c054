#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/startup/IController.h"

namespace city {

// Dispatches messages: to a fresh instance of the command class registered
// under the message name, or else to every view listening to that name.
// Its maps are guarded by a lock; commands and views run outside it, so they
// may register and send messages themselves.
class Controller : public IController {
public:
    static Controller& instance();
    // Drops the singleton; the next instance() starts with empty maps.
    static void reset();

    void registerCommand(const std::string& messageName, CommandType type) override;
    void registerViewCommand(IView* view, const std::vector<std::string>& names) override;
    void executeCommand(const Message& message) override;
    void removeCommand(const std::string& messageName) override;
    void removeViewCommand(IView* view, const std::vector<std::string>& names) override;
    bool hasCommand(const std::string& messageName) override;

    // Forgets a view altogether (views call this as they end).
    void forgetView(IView* view);
    // The names a view listens to; empty for an unknown view.
    std::vector<std::string> viewNames(IView* view);

protected:
    Controller() { initializeController(); }
    virtual void initializeController();

private:
    using ViewEntry = std::pair<IView*, std::vector<std::string>>;
    std::vector<ViewEntry>::iterator findView(IView* view);

    std::mutex syncRoot_;
    std::map<std::string, CommandType> commandMap_;
    // In registration order: views hear a message in the order they registered.
    std::vector<ViewEntry> viewCmdMap_;
};

}  // namespace city
