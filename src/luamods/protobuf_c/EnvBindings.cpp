/*
 * Gives scripts the calls that create, fill, query and free a schema environment. envNew hands out
 * a raw handle that the script frees with envDelete, unless gc ties the environment to a
 * collector. From then on envDelete does nothing, and patterns and read messages can be handed to
 * the same collector through addOwned. When Lua collects it, collectorGc frees those objects first
 * and the environment last.
 */
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

#include "luamods/protobuf_c/FieldNameCache.h"
#include "luamods/protobuf_c/Guarded.h"
#include "luamods/protobuf_c/LuaSupport.h"
#include "luamods/protobuf_c/Pattern.h"
#include "luamods/protobuf_c/ReadMessage.h"
#include "luamods/protobuf_c/Schema.h"

namespace city::luamods::pbc {

namespace {

constexpr const char* kCollectorMeta = "protobuf.c.gc";

// Frees an environment with the patterns and messages handed to it when
// the script drops the collector.
// Emptied, not destroyed, when collected, so a second __gc call finds
// nothing left to free.
struct Collector {
    Schema* env = nullptr;
    std::unique_ptr<std::unordered_set<Handle*>> owned;
};

int envNew(lua_State* L) {
    auto env = std::make_unique<Schema>();
    env->setRoot();
    // Pushing light userdata allocates nothing, so the released pointer cannot be lost to a memory
    // error on the way.
    pushHandle(L, env.release());
    return 1;
}

// For an environment no collector owns; its messages and patterns go first.
int envDelete(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    if (!env->deletable()) return 0;
    // The cache is cleared by walking the env's types, so this has to run before the env is freed.
    fieldNameCache::forget(L, *env);
    std::unique_ptr<Schema>(env).reset();
    return 0;
}

int envRegister(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    std::string_view data = checkData(L, 2);
    if (!env->registerSet(data)) return luaL_error(L, "register fail");
    return 0;
}

int envType(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    std::string_view name = checkText(L, 2);
    const MessageType* type = env->message(name);
    if (lua_isnoneornil(L, 3)) {
        lua_pushboolean(L, type != nullptr);
        return 1;
    }
    // An unknown type and an unknown field both give 0. A repeated enum field gives 4 | 128 = 132,
    // followed by its type name.
    const Field* field = type ? findField(L, *type, 3) : nullptr;
    if (!field) {
        lua_pushinteger(L, kCodeNone);
        return 1;
    }
    lua_pushinteger(L, field->code());
    if (field->type != FieldType::Message && field->type != FieldType::Enum) return 1;
    lua_pushlstring(L, field->typeName.data(), field->typeName.size());
    return 2;
}

int envEnumId(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    std::string_view typeName = checkText(L, 2);
    std::string_view valueName = checkText(L, 3);
    const EnumType* type = env->enumType(typeName);
    // Kept as a pointer, since 0 is a valid enum id; a miss returns no value to the script.
    const int32_t* id = type ? type->idOf(valueName) : nullptr;
    if (!id) return 0;
    lua_pushinteger(L, *id);
    return 1;
}

int lastError(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    std::string text = env->takeError();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// The cast to the concrete class matters: Handle has no virtual destructor, so deleting through a
// Handle pointer would not destroy the object properly. addOwned is called with just these two
// kinds.
void destroy(Handle* handle) {
    switch (handle->kind()) {
        case HandleKind::ReadMessage:
            std::unique_ptr<ReadMessage>(static_cast<ReadMessage*>(handle)).reset();
            break;
        case HandleKind::Pattern:
            std::unique_ptr<Pattern>(static_cast<Pattern*>(handle)).reset();
            break;
        default:
            break;
    }
}

int collectorGc(lua_State* L) {
    auto* c = static_cast<Collector*>(luaL_checkudata(L, 1, kCollectorMeta));
    if (!c->env) return 0;
    for (Handle* handle : *c->owned)
        destroy(handle);
    c->owned.reset();
    fieldNameCache::forget(L, *c->env);
    std::unique_ptr<Schema>(std::exchange(c->env, nullptr)).reset();
    return 0;
}

int gc(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    // Two collectors would free the same environment twice.
    if (env->collected()) return luaL_error(L, "env already has a collector");
    auto owned = std::make_unique<std::unordered_set<Handle*>>();
    void* block = lua_newuserdata(L, sizeof(Collector));
    // Lua releases the block without running C++ destructors, so collectorGc has to free what both
    // members point to.
    auto* c = new (block) Collector;
    c->env = env;
    c->owned = std::move(owned);
    env->setCollected();
    // The metatable is built once per Lua state; later calls find the registered one, and either
    // way it ends up on the stack top.
    if (luaL_newmetatable(L, kCollectorMeta)) {
        lua_pushcfunction(L, collectorGc);
        lua_setfield(L, -2, "__gc");
        // With this field set, getmetatable returns false and setmetatable raises an error, so
        // scripts do not reach __gc through them.
        lua_pushboolean(L, false);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
    return 1;
}

int addOwned(lua_State* L, HandleKind kind) {
    auto* c = static_cast<Collector*>(luaL_checkudata(L, 1, kCollectorMeta));
    Handle* handle = checkHandle(L, 2, kind);
    if (!c->env) return luaL_error(L, "collector already closed");
    if (!handle->deletable()) return 0;  // a sub-message, or owned already
    // Insertion can throw; marking the handle afterwards leaves it deletable by the script if that
    // happens.
    c->owned->insert(handle);
    handle->setCollected();
    return 0;
}

int addPattern(lua_State* L) {
    return addOwned(L, HandleKind::Pattern);
}
int addReadMessage(lua_State* L) {
    return addOwned(L, HandleKind::ReadMessage);
}

const luaL_Reg kFunctions[] = {
    {"_env_new", guarded<envNew>},
    {"_env_delete", guarded<envDelete>},
    {"_env_register", guarded<envRegister>},
    {"_env_type", guarded<envType>},
    {"_env_enum_id", guarded<envEnumId>},
    {"_last_error", guarded<lastError>},
    {"_gc", guarded<gc>},
    {"_add_pattern", guarded<addPattern>},
    {"_add_rmessage", guarded<addReadMessage>},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* envFunctions() {
    return kFunctions;
}

}  // namespace city::luamods::pbc
