#pragma once

namespace engine::lua {
class State;
}

namespace engine {

// The script surface of the assets: AssetBundle, BundleManifest, Texture,
// Material (its asset members; the render layer extends it) and TextFile.
// Binds after the scene's classes.
class AssetBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine
