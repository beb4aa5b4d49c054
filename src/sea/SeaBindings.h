#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the sea map: SeaMapObj and ShipDir.
class SeaBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
