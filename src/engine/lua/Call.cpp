#include "engine/lua/Call.h"

#include "engine/lua/Error.h"
#include "engine/lua/Value.h"

namespace engine::lua::detail {
namespace {

char handlerKey;
char tracebackKey;

int errorHandler(lua_State* L) {
    std::string message = errorMessage(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_pushlightuserdata(L, &tracebackKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlstring(L, message.data(), message.size());
    return 1;
}

}  // namespace

std::string errorMessage(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        return std::string(text, size);
    }
    if (luaL_callmeta(L, index, "__tostring")) {
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object)";
        lua_pop(L, 1);
        return text;
    }
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

void installErrorHandler(lua_State* L) {
    lua_pushlightuserdata(L, &handlerKey);
    lua_pushcfunction(L, errorHandler);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

std::string lastTraceback(lua_State* L) {
    lua_pushlightuserdata(L, &tracebackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

void protectedCall(lua_State* L, int nargs, int nresults) {
    int functionIndex = lua_gettop(L) - nargs;
    lua_pushlightuserdata(L, &handlerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_insert(L, functionIndex);
    if (lua_pcall(L, nargs, nresults, functionIndex) != 0) {
        std::string message = errorMessage(L, -1);
        std::string traceback = lastTraceback(L);
        lua_settop(L, functionIndex - 1);
        throw Error(message, traceback);
    }
    lua_remove(L, functionIndex);
}

std::vector<Value> popResults(lua_State* L, int base) {
    std::vector<Value> results;
    int top = lua_gettop(L);
    results.reserve(top - base);
    for (int i = base + 1; i <= top; ++i)
        results.push_back(Value::fromStack(L, i));
    lua_settop(L, base);
    return results;
}

void pushPath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (true) {
        if (lua_type(L, -1) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        size_t dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        lua_pushlstring(L, part.data(), part.size());
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        path.remove_prefix(dot + 1);
    }
}

}  // namespace engine::lua::detail
