/*
 * Creates, shares and destroys the per-interpreter state. The first call to of builds it inside a
 * Lua userdata anchored in the registry, and later calls find it there. Hooks and defaults sit in
 * registry tables keyed by type address, with flags on the C++ side mirroring whether a value is
 * present. On collection, the registry references are released before the destructor runs.
 */
#include "luamods/pb/ModuleState.h"

#include <new>

namespace city::luamods::pb {

namespace {

const char kRegistryKey = 0;  // its address keys the state in the registry

int newTableRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

// Members are built in declaration order, so names_ exists before db_ receives it.
ModuleState::ModuleState(lua_State* L)
    : names_(L),
      db_(names_),
      hooksRef_(newTableRef(L)),
      encodeHooksRef_(newTableRef(L)),
      defaultsRef_(newTableRef(L)),
      metaRef_(newTableRef(L)) {}

ModuleState& ModuleState::of(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<ModuleState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (state != nullptr) return *state;
    void* memory = lua_newuserdata(L, sizeof(ModuleState));
    state = new (memory) ModuleState(L);
    lua_newtable(L);
    // Lua owns the memory but knows nothing of the C++ object, so the destructor has to be run
    // from __gc.
    lua_pushcfunction(L, &ModuleState::collect);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
    // Puts the key beneath the userdata, the order lua_rawset expects.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return *state;
}

int ModuleState::collect(lua_State* L) {
    auto* state = static_cast<ModuleState*>(lua_touserdata(L, 1));
    state->release(L);
    state->~ModuleState();
    return 0;
}

void ModuleState::release(lua_State* L) {
    for (int ref : {hooksRef_, encodeHooksRef_, defaultsRef_, metaRef_})
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    names_.release(L);
}

int ModuleState::slotRef(TypeSlot slot) const {
    switch (slot) {
        case TypeSlot::Hook:
            return hooksRef_;
        case TypeSlot::EncodeHook:
            return encodeHooksRef_;
        case TypeSlot::Defaults:
            break;
    }
    return defaultsRef_;
}

void ModuleState::pushSlot(lua_State* L, TypeSlot slot, const Type* type) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, slotRef(slot));
    lua_pushlightuserdata(L, const_cast<Type*>(type));
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void ModuleState::setSlot(lua_State* L, TypeSlot slot, Type* type) {
    bool present = !lua_isnil(L, -1);
    if (slot == TypeSlot::Hook) type->hasHook = present;
    if (slot == TypeSlot::EncodeHook) type->hasEncodeHook = present;
    lua_rawgeti(L, LUA_REGISTRYINDEX, slotRef(slot));
    lua_pushlightuserdata(L, type);
    // The table and the key now lie above the value, hence -3. The final pop removes the table and
    // the original value.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void ModuleState::pushContainerMeta(lua_State* L, bool map) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef_);
    lua_rawgeti(L, -1, map ? 2 : 1);
    lua_remove(L, -2);
}

void ModuleState::setContainerMeta(lua_State* L, bool map) {
    (map ? hasMapMeta_ : hasArrayMeta_) = !lua_isnil(L, -1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef_);
    lua_insert(L, -2);
    // Slot 1 holds the array metatable and slot 2 the map one.
    lua_rawseti(L, -2, map ? 2 : 1);
    lua_pop(L, 1);
}

std::unique_ptr<ByteBuffer> ModuleState::takeBuffer() {
    if (spareBuffers_.empty()) return std::make_unique<ByteBuffer>();
    auto buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    buffer->clear();
    return buffer;
}

void ModuleState::giveBuffer(std::unique_ptr<ByteBuffer> buffer) {
    constexpr size_t kKeep = 4;
    constexpr size_t kLargest = 1 << 20;  // do not hold on to one huge message
    // Keeps up to four buffers of at most 1,048,576 bytes each; others are freed when the
    // parameter goes out of scope.
    if (spareBuffers_.size() < kKeep && buffer->capacity() <= kLargest)
        spareBuffers_.push_back(std::move(buffer));
}

void ModuleState::clearAll(lua_State* L) {
    for (const auto& [name, type] : db_.types())
        type->hasHook = type->hasEncodeHook = false;
    db_.clear(busy > 0);
    // Fresh tables replace the old ones, so all their entries go at once. Interned names are kept.
    for (int* ref : {&hooksRef_, &encodeHooksRef_, &defaultsRef_, &metaRef_}) {
        luaL_unref(L, LUA_REGISTRYINDEX, *ref);
        *ref = newTableRef(L);
    }
    hasArrayMeta_ = hasMapMeta_ = false;
}

}  // namespace city::luamods::pb
