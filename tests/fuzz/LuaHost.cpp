/*
 * Wraps a Lua state so that fuzz targets can hand it raw bytes, run set-up scripts and call a
 * script function under protection. The constructor stores the opened module as a global, which
 * later scripts use. Values cross through the Lua stack, which call empties on entry and again
 * before it returns.
 */
#include "LuaHost.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "FuzzInput.h"

namespace fuzz {

LuaHost::LuaHost(lua_CFunction open, const char* global) : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    lua_pushcfunction(L_, open);
    lua_call(L_, 0, 1);
    lua_setglobal(L_, global);
}

LuaHost::~LuaHost() {
    lua_close(L_);
}

void LuaHost::setBytes(const char* global, const std::string& bytes) {
    lua_pushlstring(L_, bytes.data(), bytes.size());
    lua_setglobal(L_, global);
}

void LuaHost::run(const std::string& code) {
    // Either failure leaves its message on top of the stack, so one read at -1 serves both a
    // syntax error and a raised one.
    if (luaL_loadstring(L_, code.c_str()) != 0 || lua_pcall(L_, 0, 0, 0) != 0) {
        std::fprintf(stderr, "set-up failed: %s\n", lua_tostring(L_, -1));
        fail("Lua set-up");
    }
}

bool LuaHost::call(const char* fn, int selector, const std::uint8_t* data, std::size_t size) {
    lua_settop(L_, 0);
    lua_getglobal(L_, fn);
    lua_pushinteger(L_, selector);
    lua_pushlstring(L_, reinterpret_cast<const char*>(data), size);
    bool ok = lua_pcall(L_, 2, 1, 0) == 0;
    if (!ok) check(lua_type(L_, -1) == LUA_TSTRING, "a decode raised a non-string error");
    if (ok && lua_type(L_, -1) == LUA_TSTRING) {
        std::fprintf(stderr, "%s\n", lua_tostring(L_, -1));
        fail("a script check failed");
    }
    // Dropping the result first unroots it, so the collector step below can reclaim it.
    lua_settop(L_, 0);
    // Decoded tables are garbage at once; keep the heap from growing between inputs.
    lua_gc(L_, LUA_GCSTEP, 0);
    return ok;
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("missing fixture file");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace fuzz
