/*
 * Routes messages by name: the lookup runs under a lock, the delivery outside it. commandMap_
 * holds one command type per name, and viewCmdMap_ holds a list of names per view. executeCommand
 * copies what it needs, releases syncRoot_, then runs the command or the views on the calling
 * thread. The singleton has a separate lock, staticSyncRoot, for creating, fetching and dropping
 * it.
 */
#include "core/startup/Controller.h"

#include <algorithm>

namespace city {
namespace {

std::mutex staticSyncRoot;
std::unique_ptr<Controller> singleton;

// Opens the protected constructor to the singleton's factory only.
struct SingletonController : Controller {};

}  // namespace

Controller& Controller::instance() {
    std::lock_guard lock(staticSyncRoot);
    if (!singleton) singleton = std::make_unique<SingletonController>();
    return *singleton;
}

void Controller::reset() {
    std::lock_guard lock(staticSyncRoot);
    singleton.reset();
}

void Controller::initializeController() {
    commandMap_.clear();
    viewCmdMap_.clear();
}

std::vector<Controller::ViewEntry>::iterator Controller::findView(IView* view) {
    return std::find_if(viewCmdMap_.begin(), viewCmdMap_.end(),
                        [view](const ViewEntry& entry) { return entry.first == view; });
}

void Controller::registerCommand(const std::string& messageName, CommandType type) {
    std::lock_guard lock(syncRoot_);
    // A later registration under the same name replaces the earlier one.
    commandMap_[messageName] = std::move(type);
}

void Controller::registerViewCommand(IView* view, const std::vector<std::string>& names) {
    std::lock_guard lock(syncRoot_);
    auto it = findView(view);
    if (it == viewCmdMap_.end()) {
        viewCmdMap_.emplace_back(view, names);
        return;
    }
    for (const std::string& name : names) {
        // Names already listed are skipped: a view with {A, B} that registers {B, C} ends with {A,
        // B, C}.
        if (std::find(it->second.begin(), it->second.end(), name) == it->second.end())
            it->second.push_back(name);
    }
}

void Controller::executeCommand(const Message& message) {
    CommandType type;
    std::vector<IView*> views;
    {
        // std::mutex is not recursive, so a handler that registers or removes something would
        // deadlock if this lock were still held while it runs. The matches are therefore copied
        // out first.
        std::lock_guard lock(syncRoot_);
        auto command = commandMap_.find(message.name());
        if (command != commandMap_.end()) {
            type = command->second;
        } else {
            // Views are searched only when no command has the name, so a registered command hides
            // the message from the views listening for it.
            for (const auto& [view, names] : viewCmdMap_) {
                if (std::find(names.begin(), names.end(), message.name()) != names.end())
                    views.push_back(view);
            }
        }
    }
    if (type) {
        std::unique_ptr<ICommand> command = type.create();
        if (command) command->execute(message);
    }
    for (IView* view : views)
        view->onMessage(message);
}

void Controller::removeCommand(const std::string& messageName) {
    std::lock_guard lock(syncRoot_);
    commandMap_.erase(messageName);
}

void Controller::removeViewCommand(IView* view, const std::vector<std::string>& names) {
    std::lock_guard lock(syncRoot_);
    auto it = findView(view);
    if (it == viewCmdMap_.end()) return;
    for (const std::string& name : names) {
        auto& listened = it->second;
        auto found = std::find(listened.begin(), listened.end(), name);
        // The entry stays even when its list becomes empty, so a view that registers again keeps
        // its old place in the delivery order. forgetView gives that place up.
        if (found != listened.end()) listened.erase(found);
    }
}

bool Controller::hasCommand(const std::string& messageName) {
    std::lock_guard lock(syncRoot_);
    return commandMap_.count(messageName) > 0;
}

void Controller::forgetView(IView* view) {
    std::lock_guard lock(syncRoot_);
    auto it = findView(view);
    if (it != viewCmdMap_.end()) viewCmdMap_.erase(it);
}

std::vector<std::string> Controller::viewNames(IView* view) {
    std::lock_guard lock(syncRoot_);
    auto it = findView(view);
    return it == viewCmdMap_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace city
