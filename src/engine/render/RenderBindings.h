#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the render layer: Camera, Drawable, SpriteDrawable,
// MeshDrawable and RenderTarget. Binds after the engine basics.
class RenderBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
