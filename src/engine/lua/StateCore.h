#pragma once

#include <memory>

struct lua_State;

namespace engine::lua {

// What a State shares with the references it hands out: once the state is
// closed `L` is null, so a reference outliving it knows not to touch it.
struct StateCore {
    lua_State* L = nullptr;

    // The core of the state that owns L (or one of its threads).
    static std::shared_ptr<StateCore> of(lua_State* L);
};

}  // namespace engine::lua
