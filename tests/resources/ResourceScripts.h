#pragma once

#include "core/CoreBindings.h"
#include "engine/assets/AssetBindings.h"
#include "engine/lua/State.h"
#include "engine/scene/SceneBindings.h"
#include "resources/ResourceBindings.h"

namespace city::test {

// What a script that loads through the resource manager reaches: the scene,
// the core, the asset layer and the resource classes.
inline void bindResourceScripts(engine::lua::State& lua) {
    engine::SceneBindings::bind(lua);
    CoreBindings::bind(lua);
    engine::AssetBindings::bind(lua);
    ResourceBindings::bind(lua);
}

}  // namespace city::test
