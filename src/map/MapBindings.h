#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the city map's components.
class MapBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
