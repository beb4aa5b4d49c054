/*
 * Checks the environment, ties DISPATCH_MESSAGE to the socket command, then asks the facade for
 * the managers one after another. A failed check ends the command with nothing registered, while a
 * missing socket command is logged and the managers are still added. Both the command type and the
 * manager types are requested by text name.
 */
#include "core/startup/StartUpCommand.h"

#include "core/startup/AppFacade.h"
#include "core/startup/CommandTypes.h"
#include "core/startup/ManagerName.h"
#include "core/startup/NotiConst.h"
#include "core/util/DeviceInfo.h"
#include "engine/scene/Log.h"

namespace city {

const std::vector<StartUpCommand::ManagerEntry>& StartUpCommand::managers() {
    // Type name first, registry name second; they differ for "TimerManager", kept as
    // "TimeManager", and "GoogleTranslationManager", kept as "GoogleTranslation".
    static const std::vector<ManagerEntry> order = {
        {"SDKManager", ManagerName::SDK},
        {"LuaManager", ManagerName::Lua},
        {"PanelManager", ManagerName::Panel},
        {"SoundManager", ManagerName::Sound},
        {"TimerManager", ManagerName::Timer},
        {"NetworkManager", ManagerName::Network},
        {"ResourceManager", ManagerName::Resource},
        {"ThreadManager", ManagerName::Thread},
        {"GameManager", ManagerName::Game},
        {"ObjectPoolManager", ManagerName::ObjectPool},
        {"GoogleTranslationManager", ManagerName::GoogleTranslation},
    };
    return order;
}

void StartUpCommand::execute(const Message& message) {
    if (!DeviceInfo::CheckEnvironment()) return;
    AppFacade& facade = AppFacade::instance();
    CommandType socket = CommandTypes::find(kSocketCommandType);
    if (socket) {
        facade.registerCommand(NotiConst::DISPATCH_MESSAGE, socket);
    } else {
        engine::log::error("No command type named '{}' for {}", kSocketCommandType,
                           NotiConst::DISPATCH_MESSAGE);
    }
    for (const ManagerEntry& entry : managers())
        facade.addManager(entry.registryName, entry.typeName);
}

}  // namespace city
