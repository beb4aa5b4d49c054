#include "platform/SDKManager.h"

#include "core/config/AppConst.h"
#include "engine/device/AndroidShell.h"
#include "engine/device/Device.h"
#include "engine/scene/Log.h"

namespace city {

std::string SDKManager::accountChannel = SDKManager::kDefaultAccountChannel;
std::string SDKManager::moneyChannel = SDKManager::kDefaultMoneyChannel;

int SDKManager::currentChannel() {
    return AppConst::channelCode();
}

void SDKManager::setCurrentChannel(int code) {
    AppConst::setChannelCode(code);
}

void SDKManager::start() {
    if (engine::device::Device::isAndroid()) readShell();
}

void SDKManager::readShell() {
    using engine::device::AndroidShell;
    const AndroidShell& shell = AndroidShell::instance();
    try {
        setCurrentChannel(shell.staticIntField(AndroidShell::kChannelField));
        engine::log::info("Android shell channel code {}: channel {}", currentChannel(),
                          AppConst::Channel());
        accountChannel = shell.staticStringField(AndroidShell::kAccountChannelField);
        moneyChannel = shell.staticStringField(AndroidShell::kMoneyChannelField);
    } catch (const engine::device::MissingMemberError& e) {
        engine::log::error(e.what());
    }
}

}  // namespace city
