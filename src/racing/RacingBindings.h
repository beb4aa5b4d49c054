#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the race: CarMgr, TrackMgr, CameraForRacing and the
// racing event numbers.
class RacingBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
