/*
 * Makes the native modules available to scripts in two ways: most are opened at once and stored in
 * package.loaded, while the socket and mime cores are only registered, to be opened by the first
 * require. Protocol modules depend on build macros, and an absent one is logged while the rest
 * still open. The package library must be loaded before open() runs.
 */
#include "engine/lua/NativeModules.h"

#include "engine/scene/Log.h"

#include <lua.hpp>

#include <mutex>

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
#ifdef CITY_HAVE_LUAMOD_PB
int luaopen_pb(lua_State* L);
#endif
#ifdef CITY_HAVE_LUAMOD_SPROTO
int luaopen_sproto_core(lua_State* L);
#endif
#ifdef CITY_HAVE_LUAMOD_PROTOBUF_C
int luaopen_protobuf_c(lua_State* L);
#endif
}

namespace engine::lua {
namespace {

// Runs an opener the way require would and stores its result in package.loaded.
void openModule(lua_State* L, const char* name, lua_CFunction opener) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    // The opener gets the module name as its argument, as under require. The call is unprotected,
    // so an error in it passes to the caller of open().
    lua_call(L, 1, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    // A nil result is not stored, because assigning nil would erase an entry the opener may have
    // made itself.
    if (!lua_isnil(L, -2)) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, name);
    }
    // Removes the loaded table and the opener's result, leaving the stack as it was.
    lua_pop(L, 2);
}

// Stores the opener without running it; require looks in package.preload before it searches for
// files.
void preload(lua_State* L, const char* name, lua_CFunction opener) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

// Logged once per process, however many states are opened.
[[maybe_unused]] void notBuilt(int slot, const char* name) {
    // Each module needs a slot of its own from 0 to 2; two sharing one would log only the first.
    static std::once_flag flags[3];
    std::call_once(flags[slot],
                   [name] { log::warning("lua: native module '{}' is not built", name); });
}

void openProtocolModules(lua_State* L) {
#ifdef CITY_HAVE_LUAMOD_PB
    openModule(L, "pb", luaopen_pb);
#else
    notBuilt(0, "pb");
#endif
#ifdef CITY_HAVE_LUAMOD_SPROTO
    openModule(L, "sproto.core", luaopen_sproto_core);
#else
    notBuilt(1, "sproto.core");
#endif
#ifdef CITY_HAVE_LUAMOD_PROTOBUF_C
    openModule(L, "protobuf.c", luaopen_protobuf_c);
#else
    notBuilt(2, "protobuf.c");
#endif
}

}  // namespace

// Tests the same macros as openProtocolModules(), so a protocol module added there needs an entry
// here too.
std::vector<std::string> NativeModules::missing() {
    std::vector<std::string> names;
#ifndef CITY_HAVE_LUAMOD_PB
    names.push_back("pb");
#endif
#ifndef CITY_HAVE_LUAMOD_SPROTO
    names.push_back("sproto.core");
#endif
#ifndef CITY_HAVE_LUAMOD_PROTOBUF_C
    names.push_back("protobuf.c");
#endif
    return names;
}

// The order matters if an opener looks up a module opened before it.
void NativeModules::open(lua_State* L) {
    openProtocolModules(L);
    openModule(L, "lpeg", luaopen_lpeg);
    openModule(L, "bit", luaopen_bit);
    preload(L, "socket.core", luaopen_socket_core);
    preload(L, "mime.core", luaopen_mime_core);
    openModule(L, "cjson", luaopen_cjson);
    openModule(L, "cjson.safe", luaopen_cjson_safe);
}

}  // namespace engine::lua
