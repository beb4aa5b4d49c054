#pragma once

#include "engine/lua/Callable.h"
#include "resources/LoadAssetRequest.h"

namespace city {

// Loaded objects handed to a script as one array (none stays nil).
struct ObjectArray {
    const LoadedObjects* items = nullptr;
};

}  // namespace city

template <>
struct engine::lua::Stack<city::ObjectArray> {
    static void push(lua_State* L, const city::ObjectArray& v) {
        if (!v.items) {
            lua_pushnil(L);
            return;
        }
        lua_createtable(L, static_cast<int>(v.items->size()), 0);
        for (std::size_t i = 0; i < v.items->size(); ++i) {
            detail::pushPointer(L, (*v.items)[i].get());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
};
