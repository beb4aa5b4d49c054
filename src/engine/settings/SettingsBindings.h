#pragma once

namespace engine::lua {
class State;
}

namespace engine {

class SettingsStore;

// The static SettingsStore class over `store`, which must outlive the state.
class SettingsBindings {
public:
    static void bind(lua::State& state, SettingsStore& store);
};

}  // namespace engine
