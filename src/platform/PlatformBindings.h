#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the platform services: SDKManager, GameCenterManager,
// Fps and DownloadObbExample.
class PlatformBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
