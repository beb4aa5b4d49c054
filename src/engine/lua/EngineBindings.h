#pragma once

namespace engine {
class SettingsStore;
}

namespace engine::lua {

class State;

// The engine basics scripts use: Object, SceneObject, Component, SwitchableComponent,
// Placement, PendingOperation, ObjectTemplate, FrameTime, Display, Host and
// SettingsStore (over the given settings store, when there is one).
class EngineBindings {
public:
    static void bind(State& state, SettingsStore* prefs = nullptr);
};

}  // namespace engine::lua
