/*
 * Registers the network types by name, two with the type registry and SocketCommand with the
 * command types. The guard is a plain static flag, so calls belong on one thread.
 */
#include "net/NetTypes.h"

#include "core/startup/CommandTypes.h"
#include "engine/scene/TypeRegistry.h"
#include "net/NetworkManager.h"
#include "net/SocketCommand.h"
#include "net/clientMinaApp.h"

namespace city {

void registerNetTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<NetworkManager>("NetworkManager", "Manager");
    types.add<clientMinaApp>("clientMinaApp", "Base");
    CommandTypes::add(commandType<SocketCommand>("SocketCommand"));
}

}  // namespace city
