#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the render layer: Camera, Renderer, SpriteRenderer,
// MeshRenderer and RenderTexture. Binds after the engine basics.
class RenderBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
