/*
 * Checks and converts the arguments that scripts pass to the bindings. Bad handles and data raise
 * a Lua error and do not return, so callers use the results without testing them; findField
 * instead gives nullptr for a missing field.
 */
#include "luamods/protobuf_c/LuaSupport.h"

#include "luamods/protobuf_c/Schema.h"

namespace city::luamods::pbc {

namespace {

const char* kindName(HandleKind kind) {
    switch (kind) {
        case HandleKind::Schema:
            return "env";
        case HandleKind::ReadMessage:
            return "rmessage";
        case HandleKind::WriteMessage:
            return "wmessage";
        case HandleKind::Pattern:
            return "pattern";
        case HandleKind::Dead:
            break;
    }
    return "handle";
}

}  // namespace

Handle* checkHandle(lua_State* L, int idx, HandleKind kind) {
    // A full userdata, another type or a null pointer all end up as nullptr and raise the same
    // error.
    void* p = lua_type(L, idx) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, idx) : nullptr;
    if (!p) luaL_error(L, "userdata %d is nil", idx);
    auto* handle = static_cast<Handle*>(p);
    if (handle->kind() != kind) luaL_error(L, "userdata %d is not a live %s", idx, kindName(kind));
    return handle;
}

std::string_view checkData(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t n;
        const char* s = lua_tolstring(L, idx, &n);
        return {s, n};
    }
    if (lua_type(L, idx) != LUA_TLIGHTUSERDATA) {
        luaL_argerror(L, idx, "string or pointer expected");
        return {};
    }
    const char* p = static_cast<const char*>(lua_touserdata(L, idx));
    lua_Integer n = luaL_checkinteger(L, idx + 1);
    if (n < 0 || (!p && n > 0)) luaL_argerror(L, idx + 1, "invalid length");
    // A null pointer gets here with length 0 only, and becomes an empty view with a non-null
    // start.
    return {p ? p : "", static_cast<size_t>(n)};
}

const Field* findField(lua_State* L, const MessageType& type, int idx) {
    size_t n;
    // A number is turned into its text in place, so 5 looks up a field named "5".
    const char* s = lua_tolstring(L, idx, &n);
    return s ? type.byName({s, n}) : nullptr;
}

}  // namespace city::luamods::pbc
