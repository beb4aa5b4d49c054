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
    if (lua_gettop(L) == 0) lua_pushcfunction(L, errorHandler);
}

std::string lastTraceback(lua_State* L) {
    lua_pushlightuserdata(L, &tracebackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

CallFrame beginCall(lua_State* L) {
    int base = lua_gettop(L);
    // Inside a bound call slot 1 is that call's first argument, never the handler.
    if (base >= 1 && lua_tocfunction(L, 1) == errorHandler) return {L, base, 1};
    lua_pushlightuserdata(L, &handlerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    return {L, base, base + 1};
}

void protectedCall(const CallFrame& frame, int nargs, int nresults) {
    if (lua_pcall(frame.L, nargs, nresults, frame.handler) != 0) {
        std::string message = errorMessage(frame.L, -1);
        std::string traceback = lastTraceback(frame.L);
        lua_settop(frame.L, frame.base);
        throw Error(message, traceback);
    }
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

namespace {

// Pushes t[segment] for the table at `index` (a pseudo-index or -1).
void pushSegment(lua_State* L, int index, std::string_view segment) {
    lua_pushlstring(L, segment.data(), segment.size());
    lua_gettable(L, index == -1 ? -2 : index);
}

// Where the next '.' is, or the end; paths are short, so a plain scan beats memchr.
size_t segmentEnd(std::string_view path) {
    size_t i = 0;
    while (i < path.size() && path[i] != '.')
        ++i;
    return i;
}

}  // namespace

void pushPath(lua_State* L, std::string_view path) {
    size_t end = segmentEnd(path);
    pushSegment(L, LUA_GLOBALSINDEX, path.substr(0, end));
    while (end < path.size()) {
        path.remove_prefix(end + 1);
        if (lua_type(L, -1) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        end = segmentEnd(path);
        pushSegment(L, -1, path.substr(0, end));
        lua_remove(L, -2);
    }
}

}  // namespace engine::lua::detail
