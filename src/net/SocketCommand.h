#pragma once

#include "core/startup/ICommand.h"

namespace city {

// Handles "DispatchMessage": hands one (code, buffer) pair of the second
// transport to the scripts' "Network"."OnSocket".
class SocketCommand : public ControllerCommand {
public:
    void execute(const Message& message) override;
};

}  // namespace city
