// The metamethods of bound classes and objects: member lookup, property
// writes, collection and printing of boxes, static members and Class(...).
#include "engine/lua/ClassMetamethods.h"

#include "engine/lua/ClassRegistry.h"

namespace engine::lua::metamethods {

// obj[key]: methods first, then property getters. Upvalues: methods, getters.
int instanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// obj[key] = value through a setter. Upvalues: setters, getters, class name.
int instanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    const char* cls = lua_tostring(L, lua_upvalueindex(3));
    const char* key = lua_tostring(L, 2);
    if (!lua_isnil(L, -1)) return luaL_error(L, "property '%s' of %s is read-only", key, cls);
    return luaL_error(L, "%s has no property '%s'", cls, key ? key : "?");
}

int collectBox(lua_State* L) {
    ObjectBox* box = ObjectBox::from(L, 1);
    if (box && box->keeper) {
        box->keeper->~Keeper();
        box->keeper = nullptr;
        box->checksAlive = false;
        box->ptr = nullptr;
    }
    return 0;
}

// Upvalue: class name.
int boxToString(lua_State* L) {
    ObjectBox* box = ObjectBox::from(L, 1);
    const char* cls = lua_tostring(L, lua_upvalueindex(1));
    if (!box || !box->get()) {
        lua_pushfstring(L, "%s (destroyed)", cls);
    } else {
        lua_pushfstring(L, "%s: %p", cls, box->get());
    }
    return 1;
}

// Class[key]: static getters, then the base class. Upvalues: static getters, base table.
int staticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    if (lua_istable(L, lua_upvalueindex(2))) {
        lua_pushvalue(L, 2);
        lua_gettable(L, lua_upvalueindex(2));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

// Class[key] = value: static setters; other new keys are the script's own.
// Upvalues: static setters, static getters, class name.
int staticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) {
        return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                          lua_tostring(L, lua_upvalueindex(3)));
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Class(...) calls Class.New(...). Upvalue: the class table.
int constructCall(lua_State* L) {
    lua_remove(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "New");
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int isNull(lua_State* L) {
    lua_pushboolean(L, ClassRegistry::isNull(L, 1));
    return 1;
}

}  // namespace engine::lua::metamethods
