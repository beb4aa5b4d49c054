#include "engine/lua/Call.h"

#include "engine/lua/Error.h"
#include "engine/lua/NativeNesting.h"
#include "engine/lua/ScriptFailures.h"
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
    // Past the bound the call is refused with the stack as it was before it.
    if (NativeNesting::depth() >= NativeNesting::kLimit) lua_settop(frame.L, frame.base);
    NativeNesting level;
    struct Counted {
        int status = LUA_ERRRUN;  // until the call returns
        Counted() { ScriptFailures::instance().enter(); }
        ~Counted() { ScriptFailures::instance().leave(status != 0); }
    } counted;
    counted.status = lua_pcall(frame.L, nargs, nresults, frame.handler);
    if (counted.status != 0) {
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

// t[k] through the metatable: t and k are the arguments.
int indexFieldThroughMetatable(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// t[k] = v through the metatable: t, k and v are the arguments.
int assignFieldThroughMetatable(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

// With the key on top, replaces it with table[key] looked up through the
// table's __index, protected; returns the value's type.
int indexThroughMetatable(const CallFrame& frame, int table) {
    lua_State* L = frame.L;
    lua_pushcfunction(L, indexFieldThroughMetatable);
    lua_insert(L, -2);
    lua_pushvalue(L, table);
    lua_insert(L, -2);
    protectedCall(frame, 2, 1);
    return lua_type(L, -1);
}

// Where the next '.' is, or the end; paths are short, so a plain scan beats memchr.
size_t segmentEnd(std::string_view path) {
    size_t i = 0;
    while (i < path.size() && path[i] != '.')
        ++i;
    return i;
}

// The parts of a path given as text: each is interned as it is pushed.
class TextParts {
public:
    explicit TextParts(std::string_view path) : rest_(path), end_(segmentEnd(path)) {}
    void push(lua_State* L) const { lua_pushlstring(L, rest_.data(), end_); }
    bool next() {
        if (end_ >= rest_.size()) return false;
        rest_.remove_prefix(end_ + 1);
        end_ = segmentEnd(rest_);
        return true;
    }

private:
    std::string_view rest_;
    size_t end_;
};

// The parts of a path interned beforehand and held in the registry.
class InternedParts {
public:
    InternedParts(const int* parts, int count) : part_(parts), end_(parts + count) {}
    void push(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, *part_); }
    bool next() { return ++part_ != end_; }

private:
    const int* part_;
    const int* end_;
};

// From the globals down, each table stays where it was read (the frame's
// settop clears them), which saves moving the final value into place.
template <class Parts>
int walkPath(CallFrame& frame, Parts parts) {
    lua_State* L = frame.L;
    int slot = frame.handler > frame.base ? frame.handler : frame.base;
    int table = LUA_GLOBALSINDEX;
    for (;;) {
        parts.push(L);
        lua_rawget(L, table);
        frame.callee = ++slot;
        int type = lua_type(L, slot);
        if (type == LUA_TNIL && lua_getmetatable(L, table)) {
            lua_pop(L, 2);
            parts.push(L);
            type = indexThroughMetatable(frame, table);
        }
        if (!parts.next()) return type;
        if (type != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return LUA_TNIL;
        }
        table = slot;
    }
}

}  // namespace

int pushField(const CallFrame& frame, int index, std::string_view key) {
    lua_State* L = frame.L;
    if (lua_type(L, index) == LUA_TTABLE) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, index);
        int type = lua_type(L, -1);
        if (type != LUA_TNIL || !lua_getmetatable(L, index)) return type;
        lua_pop(L, 2);
    }
    lua_pushlstring(L, key.data(), key.size());
    return indexThroughMetatable(frame, index);
}

void assignField(const CallFrame& frame, int index, std::string_view key) {
    lua_State* L = frame.L;
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    if (lua_type(L, index) == LUA_TTABLE) {
        if (!lua_getmetatable(L, index)) {
            lua_rawset(L, index);
            return;
        }
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, assignFieldThroughMetatable);
    lua_insert(L, -3);
    lua_pushvalue(L, index);
    lua_insert(L, -3);
    protectedCall(frame, 3, 0);
}

int pushPath(CallFrame& frame, std::string_view path) {
    return walkPath(frame, TextParts(path));
}

int pushPath(CallFrame& frame, const int* parts, int count) {
    return walkPath(frame, InternedParts(parts, count));
}

}  // namespace engine::lua::detail
