#pragma once

namespace engine {
class Prefs;
}

namespace engine::lua {

class State;

// The engine basics scripts use: Object, GameObject, Component, Behaviour,
// Transform, AsyncOperation, ObjectTemplate, Time, Screen, Application and
// PlayerPrefs (over the given settings store, when there is one).
class EngineBindings {
public:
    static void bind(State& state, Prefs* prefs = nullptr);
};

}  // namespace engine::lua
