/*
 * Pins a Lua value in the registry and shares the StateCore, so a reference that outlives its
 * state can tell from the null `L` that it must not touch Lua any more. Ownership of the slot
 * moves with the object, and the slot is freed once.
 */
#include "engine/lua/Reference.h"

#include <lua.hpp>

namespace engine::lua {

Reference::Reference(lua_State* L, int index) {
    // For nil both members keep their defaults, which valid() reads as no reference.
    if (lua_isnoneornil(L, index)) return;
    core_ = StateCore::of(L);
    lua_pushvalue(L, index);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

Reference::Reference(Reference&& other) noexcept : core_(std::move(other.core_)), ref_(other.ref_) {
    // Otherwise the source's destructor would free the slot that now belongs to this object.
    other.ref_ = LUA_NOREF;
}

Reference& Reference::operator=(Reference&& other) noexcept {
    if (this != &other) {
        release();
        core_ = std::move(other.core_);
        ref_ = other.ref_;
        other.ref_ = LUA_NOREF;
    }
    return *this;
}

bool Reference::valid() const {
    return ref_ != LUA_NOREF && core_ && core_->L;
}

void Reference::release() {
    // Once the state is closed there is no registry to free from, so only the members are reset.
    if (valid()) luaL_unref(core_->L, LUA_REGISTRYINDEX, ref_);
    ref_ = LUA_NOREF;
    core_.reset();
}

void Reference::push(lua_State* L) const {
    if (valid()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    } else {
        lua_pushnil(L);
    }
}

lua_State* Reference::state() const {
    return core_ ? core_->L : nullptr;
}

Reference Reference::copy() const {
    if (!valid()) return {};
    // Goes through the stack so that luaL_ref hands out a second slot; each copy is then released
    // independently.
    push(core_->L);
    Reference result(core_->L, -1);
    lua_pop(core_->L, 1);
    return result;
}

}  // namespace engine::lua
