#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The scene as scripts see it: Object, SceneObject, Component,
// SwitchableComponent, Placement, PendingOperation, ObjectTemplate and the
// static FrameTime, Display and Host over the current runtime, with
// PlatformKind. Every other folder's classes bind after these.
class SceneBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
