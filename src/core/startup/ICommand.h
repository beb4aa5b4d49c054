#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/startup/Message.h"

namespace city {

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void execute(const Message& message) = 0;
};

// Base of the framework's commands; does nothing by itself.
class ControllerCommand : public ICommand {
public:
    void execute(const Message& message) override {}
};

// A command class: every message it handles gets a fresh instance.
struct CommandType {
    std::string name;
    std::function<std::unique_ptr<ICommand>()> create;

    explicit operator bool() const { return static_cast<bool>(create); }
};

template <class T>
CommandType commandType(std::string name) {
    return {std::move(name), [] { return std::unique_ptr<ICommand>(std::make_unique<T>()); }};
}

}  // namespace city
