#pragma once

#include "engine/lua/StateCore.h"

#include <memory>

namespace engine::lua {

// A move-only registry reference to one Lua value. Released when it is
// destroyed or released; invalid once released or once its state is closed.
class Reference {
public:
    Reference() = default;
    // References the value at `index` of L's stack (nil gives an invalid reference).
    Reference(lua_State* L, int index);
    ~Reference() { release(); }
    Reference(Reference&& other) noexcept;
    Reference& operator=(Reference&& other) noexcept;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    bool valid() const;
    explicit operator bool() const { return valid(); }
    void release();
    // Pushes the value (nil when invalid) on L, which must belong to the same state.
    void push(lua_State* L) const;
    // The main state, or null once closed.
    lua_State* state() const;
    // A second reference to the same value.
    Reference copy() const;

protected:
    std::shared_ptr<StateCore> core_;
    int ref_ = -2;  // LUA_NOREF
};

}  // namespace engine::lua
