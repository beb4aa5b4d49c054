#pragma once

namespace engine::lua {
class State;
}

namespace engine::gesture {

// The script surface of the gesture library: the recognisers with their
// states, focus points and values, and the shared hub. Binds after the
// engine basics.
class GestureBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine::gesture
