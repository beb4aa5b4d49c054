/*
 * Unpacks the socket event from a message body and forwards it to the scripts, ignoring bodies of
 * another type.
 */
#include "net/SocketCommand.h"

#include "net/NetworkManager.h"
#include "script/ScriptCall.h"

namespace city {

void SocketCommand::execute(const Message& message) {
    const auto* event = std::any_cast<NetworkManager::SocketEvent>(&message.body());
    if (!event) return;
    ScriptCall::CallMethod("Network", "OnSocket", event->first, event->second);
}

}  // namespace city
