/*
 * Carries out the game manager's requests by passing them on to the script host, resource manager
 * and network manager. Each call looks its target up in Services again, so nothing is cached
 * between calls. Where a target is required, a missing one throws std::logic_error; startup of the
 * patcher, the script host check and the closing calls tolerate its absence.
 */
#include "assembly/ScriptedGameServices.h"

#include <stdexcept>

#include "core/config/AppConst.h"
#include "core/startup/Services.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "net/Event.h"
#include "net/NetworkManager.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"
#include "script/LuaManager.h"

namespace city {
LuaManager& ScriptedGameServices::scriptHost() {
    if (auto* host = Services::get<LuaManager>()) return *host;
    throw std::logic_error("no LuaManager is registered");
}

ResourceManager& ScriptedGameServices::resources() {
    if (auto* manager = Services::get<ResourceManager>()) return *manager;
    throw std::logic_error("no ResourceManager is registered");
}

// A missing host is logged and ends the routine normally, so whoever awaits it carries on.
engine::Routine ScriptedGameServices::initPatcher() {
    auto* host = Services::get<LuaManager>();
    if (!host) {
        engine::log::error("No LuaManager to start the update script with");
        co_return;
    }
    co_await host->InitPatcher();
}

void ScriptedGameServices::unloadAllAssetBundles() {
    scriptHost().UnloadAllAssetBundles();
}

void ScriptedGameServices::initializeResources(std::function<void()> done) {
    resources().Initialize(AppConst::AssetDir, std::move(done));
}

engine::Routine ScriptedGameServices::initStart() {
    // Not a coroutine: a missing host throws at the call itself, not when the routine is first
    // resumed.
    return scriptHost().InitStart();
}

void ScriptedGameServices::announceResourcesReady() {
    Mina::Event::fireIn(kReadyEvent);
    // Processes the queue right after firing, so the event need not wait for a later call.
    Mina::Event::processInEvents();
}

bool ScriptedGameServices::hasScriptHost() {
    auto* host = Services::get<LuaManager>();
    // A host that is registered but has no Lua state counts as absent.
    return host && host->lua();
}

void ScriptedGameServices::forward(const std::string& function) {
    LuaManager& host = scriptHost();
    // The main script goes through DoFile before each forwarded call, ahead of the function looked
    // up by name.
    host.DoFile(kMainScript);
    host.CallFunction(function);
}

void ScriptedGameServices::forward(const std::string& function, int argument) {
    LuaManager& host = scriptHost();
    host.DoFile(kMainScript);
    host.CallFunction(function, argument);
}

void ScriptedGameServices::shutdown() {
    // The network is unloaded while the script host is still open.
    if (auto* network = Services::get<NetworkManager>()) network->Unload();
    closeScriptHost();
}

void ScriptedGameServices::closeScriptHost() {
    if (auto* host = Services::get<LuaManager>()) host->Close();
}

void ScriptedGameServices::loadTemplate(const std::string& resPath,
                                        std::function<void(engine::Object*)> done) {
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(resPath, bundle, asset);
    resources().LoadPrefab(
        bundle, asset,
        [done = std::move(done)](engine::Ref<engine::AssetBundle>, const LoadedObjects* objects,
                                 const std::string&) {
            // Stays null when objects is null or empty, or when its first entry is not an
            // ObjectTemplate. done is called in those cases too, so callers must check for null;
            // the error text is not passed on.
            engine::Object* prefab = nullptr;
            if (objects && !objects->empty())
                prefab = dynamic_cast<engine::ObjectTemplate*>(objects->front().get());
            done(prefab);
        });
}

}  // namespace city
