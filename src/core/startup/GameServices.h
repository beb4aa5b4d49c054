#pragma once

#include <functional>
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace city {

// What the game manager asks of the layers above the core: the script host,
// the resource manager, the network's event queue. The application installs
// the implementation that knows them; without one the game manager only keeps
// the host alive.
class GameServices {
public:
    virtual ~GameServices() = default;

    // The script host's start-up sequence, up to the running update script.
    virtual engine::Routine initPatcher() = 0;
    virtual void unloadAllAssetBundles() = 0;
    // Loads the bundle manifest "StreamingAssets"; done() runs either way.
    virtual void initializeResources(std::function<void()> done) = 0;
    // Every script bundle of the manifest, then "Main.lua"'s Main.
    virtual engine::Routine initStart() = 0;
    // Queues "onResourceInitFinish" inbound and delivers it at once.
    virtual void announceResourcesReady() = 0;
    virtual bool hasScriptHost() = 0;
    // Runs "Main.lua" again, then calls the global function with the arguments.
    virtual void forward(const std::string& function) = 0;
    virtual void forward(const std::string& function, int argument) = 0;
    // Unloads the network manager and closes the script host.
    virtual void shutdown() = 0;
    virtual void closeScriptHost() = 0;
    // The object template at a bundle-asset address, or null, delivered later.
    virtual void loadTemplate(const std::string& resPath,
                              std::function<void(engine::Object*)> done) = 0;
};

}  // namespace city
