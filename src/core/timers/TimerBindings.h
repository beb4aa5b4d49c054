#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the timer manager and its entries.
class TimerBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
