#pragma once

#include <utility>
#include <vector>

#include "core/startup/ICommand.h"

namespace city {

// Registers the network dispatch command and creates every manager on the
// manager host, in a fixed order: each manager's creation hook may rely on
// the ones before it. Managers are named by their registered component type,
// so the core does not depend on the folders that define them.
class StartUpCommand : public ControllerCommand {
public:
    struct ManagerEntry {
        const char* typeName;
        const char* registryName;
    };
    static const std::vector<ManagerEntry>& managers();
    static constexpr const char* kSocketCommandType = "SocketCommand";

    void execute(const Message& message) override;
};

}  // namespace city
