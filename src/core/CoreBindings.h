#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the application core: AppConst, Util, GlobalData,
// GlobalFunc, Base, Manager, View, the pool, timer and thread managers and
// their data classes.
class CoreBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
