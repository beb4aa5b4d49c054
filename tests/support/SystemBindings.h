#pragma once

#include "assembly/GameBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/State.h"
#include "engine/scene/SceneBindings.h"

namespace city::test {

// The whole system's script surface on `state`: the base scripts, the scene
// and every class of the system and its engine layers. The base scripts'
// start is the caller's, after anything it binds of its own.
inline void bindSystem(engine::lua::State& state) {
    engine::lua::BaseScripts::install(state);
    engine::SceneBindings::bind(state);
    city::GameBindings::bindSystem(state);
}

}  // namespace city::test
