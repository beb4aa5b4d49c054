#pragma once

#include "core/ICommand.h"

namespace city {

// Handles "DispatchMessage": a fresh instance for every network packet.
// Handing the packet to the scripts arrives with the connection bridge.
class SocketCommand : public ControllerCommand {};

}  // namespace city
