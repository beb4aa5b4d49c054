#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the resources: ResourceManager, the asset classes it
// hands out, and Util's bundle-address and text-table statics.
class ResourceBindings {
public:
    static void bind(engine::lua::State& state);
    // The game's additions to the UI loader; after the UI layer's bindings.
    static void bindLoaderSources(engine::lua::State& state);
};

}  // namespace city
