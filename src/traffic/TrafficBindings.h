#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the traffic: NPCs, car lights, rescue scenes and
// the scripted motion components.
class TrafficBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
