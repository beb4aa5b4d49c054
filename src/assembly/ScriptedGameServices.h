/*
 * Declares the game services that are backed by the script host and the managers. It holds no
 * state of its own: targets are found at call time, so an instance can be created before they are
 * registered.
 */
#pragma once

#include "core/startup/GameServices.h"

namespace city {

class LuaManager;
class ResourceManager;

// The game manager's services over the registered script host, resource
// manager, network manager and the network's event queue.
class ScriptedGameServices : public GameServices {
public:
    static constexpr const char* kReadyEvent = "onResourceInitFinish";
    static constexpr const char* kMainScript = "Main.lua";

    engine::Routine initPatcher() override;
    void unloadAllAssetBundles() override;
    void initializeResources(std::function<void()> done) override;
    engine::Routine initStart() override;
    void announceResourcesReady() override;
    bool hasScriptHost() override;
    void forward(const std::string& function) override;
    void forward(const std::string& function, int argument) override;
    void shutdown() override;
    void closeScriptHost() override;
    void loadTemplate(const std::string& resPath,
                      std::function<void(engine::Object*)> done) override;

private:
    // This and resources() return a reference or throw; methods that accept a missing target ask
    // Services themselves.
    static LuaManager& scriptHost();
    static ResourceManager& resources();
};

}  // namespace city
