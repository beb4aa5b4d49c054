#pragma once
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "luamods/pb/ByteBuffer.h"
#include "luamods/pb/LuaNameTable.h"
#include "luamods/pb/Options.h"
#include "luamods/pb/TypeDatabase.h"

namespace city::luamods::pb {

// Which per-type Lua values the module keeps in its registry tables.
enum class TypeSlot { Hook, EncodeHook, Defaults };

// Everything "pb" keeps for one interpreter: the type database, the options and
// the Lua-side tables (names, hooks, defaults, array/map metatables). It lives
// in a userdata in the registry and is freed when the interpreter closes.
class ModuleState {
public:
    // The interpreter's state, created on first use.
    static ModuleState& of(lua_State* L);

    TypeDatabase& db() { return db_; }
    LuaNameTable& names() { return names_; }
    Options options;
    int busy = 0;  // encodes and decodes in progress

    // Marks an encode or decode in progress for its lifetime.
    class BusyScope {
    public:
        explicit BusyScope(ModuleState& state) : state_(state) { ++state_.busy; }
        ~BusyScope() { --state_.busy; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        ModuleState& state_;
    };

    // Pushes the value kept for `type` in `slot` (nil if none).
    void pushSlot(lua_State* L, TypeSlot slot, const Type* type) const;
    // Stores the value at the top of the stack (popping it); nil removes it.
    void setSlot(lua_State* L, TypeSlot slot, Type* type);
    // "*array" / "*map" metatables for decoded arrays and maps (nil if none).
    void pushContainerMeta(lua_State* L, bool map) const;
    void setContainerMeta(lua_State* L, bool map);
    bool hasContainerMeta(bool map) const { return map ? hasMapMeta_ : hasArrayMeta_; }
    // Output buffers are reused across encodes; nested encodes (from hooks) take their own.
    std::unique_ptr<ByteBuffer> takeBuffer();
    void giveBuffer(std::unique_ptr<ByteBuffer> buffer);
    // Drops all types, defaults and hooks.
    void clearAll(lua_State* L);

private:
    explicit ModuleState(lua_State* L);
    void release(lua_State* L);
    static int collect(lua_State* L);
    int slotRef(TypeSlot slot) const;

    LuaNameTable names_;
    TypeDatabase db_;
    int hooksRef_, encodeHooksRef_, defaultsRef_, metaRef_;
    std::vector<std::unique_ptr<ByteBuffer>> spareBuffers_;
    bool hasArrayMeta_ = false;
    bool hasMapMeta_ = false;
};

}  // namespace city::luamods::pb
