/*
 * Gives platform tests an SDKManager on the script host, registered with AppFacade, and a Lua
 * module that writes each callback into the table heard. The shells, the game centre and the
 * SDKManager channels are process-wide, so they are put back when a test ends, and the shells and
 * game centre are also cleared before it starts. Tests act through sdk_ or lua_ and then compare
 * heard() or the captured log.
 */
#pragma once

#include <string>

#include "core/config/AppConst.h"
#include "engine/device/AndroidShell.h"
#include "engine/device/Device.h"
#include "engine/device/Shells.h"
#include "engine/scene/Log.h"
#include "platform/GameCenterManager.h"
#include "platform/SDKManager.h"
#include "script/ScriptFixture.h"

namespace city::test {

// The script host and the SDK bridge on the manager host, a scripted
// SDKClientCallback module that notes every call, and a clean shell.
class PlatformFixture : public ScriptFixture {
protected:
    PlatformFixture() {
        engine::device::AndroidShell::instance().clear();
        engine::device::Shells::removeNative();
        GameCenterManager::GetInstance().reset();
        startInterpreter();
        sdk_ = &host_->addComponent<SDKManager>();
        AppFacade::instance().addManager(ManagerName::SDK, *sdk_);
        // select("#", ...) counts the arguments, nils included, so a call without arguments is
        // noted as "OnBackPressed:0".
        lua_->DoString(R"(
            heard = {}
            SDKClientCallback = {}
            function SDKClientCallback.SDKCallback(text) heard[#heard + 1] = "SDKCallback:" .. text end
            function SDKClientCallback.OnBackPressed(...)
                heard[#heard + 1] = "OnBackPressed:" .. select("#", ...)
            end
        )");
    }
    ~PlatformFixture() override {
        engine::device::AndroidShell::instance().clear();
        engine::device::Shells::removeNative();
        GameCenterManager::GetInstance().reset();
        SDKManager::setCurrentChannel(0);
        SDKManager::accountChannel = SDKManager::kDefaultAccountChannel;
        SDKManager::moneyChannel = SDKManager::kDefaultMoneyChannel;
    }

    void emulateAndroid(int code = 1010) { engine::device::Device::emulateAndroid(runtime_, code); }
    // What the scripts heard, joined by " ".
    std::string heard() {
        // An untouched table gives an empty string, which is how tests check that no script was
        // called.
        return lua_->DoString("return table.concat(heard, ' ')").at(0).asString();
    }

    engine::log::ScopedCapture log_;
    // Not owned: it points at the component added to host_.
    SDKManager* sdk_ = nullptr;
};

}  // namespace city::test
