/*
 * Gives scripts the global functions print_log, print_warning and print_error, which write their
 * arguments as one line of text to the engine log. Each call walks the Lua stack, with
 * appendVariable and appendTable calling each other for nested tables, and collects the text in a
 * pooled buffer. PrintVariable and FormatPrint offer the same formatting to native code as a
 * returned string. The formatting leaves the Lua stack as it found it, which the table traversal
 * depends on.
 */
#include "script/LuaLog.h"

#include <lua.hpp>

#include <fmt/format.h>
#include <cstdint>
#include <optional>

#include "engine/lua/ClassRegistry.h"
#include "engine/lua/State.h"
#include "engine/scene/Log.h"
#include "script/StringBuilderPool.h"

namespace city {
namespace {

enum class Level { Info, Warning, Error };

// Returns the buffer to the pool on every path out.
struct PooledText {
    std::string text = StringBuilderPool::acquire();
    ~PooledText() { StringBuilderPool::release(std::move(text)); }
};

void appendVariable(lua_State* L, int index, int depth, std::string& out);

// index must be absolute, because the key and value pushed by lua_next would shift a relative one;
// appendVariable sees to that. A table {x = {5}} is written as "{x = {1 = 5}}", with strings
// unquoted.
void appendTable(lua_State* L, int index, int depth, std::string& out) {
    // The limit also ends the recursion for a table that contains itself.
    if (depth >= LuaLog::kMaxDepth) {
        out += "{...}";
        return;
    }
    // Room for the key, the value and the copy that appendVariable makes of a string or number.
    luaL_checkstack(L, 3, "print: table too deep");
    out += '{';
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (!first) out += ", ";
        first = false;
        appendVariable(L, lua_gettop(L) - 1, depth + 1, out);
        out += " = ";
        appendVariable(L, lua_gettop(L), depth + 1, out);
        // Takes off the value only; the key must stay on top for lua_next to find the following
        // entry.
        lua_pop(L, 1);
    }
    out += '}';
}

void appendVariable(lua_State* L, int index, int depth, std::string& out) {
    // Turns a relative index into an absolute one before anything is pushed: with 5 values on the
    // stack, -1 becomes 5. The index must name a real stack slot, since pseudo-indices are
    // negative too.
    index = index < 0 ? lua_gettop(L) + 1 + index : index;
    switch (lua_type(L, index)) {
        case LUA_TSTRING:
        case LUA_TNUMBER: {
            // Converted on a copy: converting a key in place would break lua_next.
            lua_pushvalue(L, index);
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            // Appended by length, so strings with embedded zero bytes are kept whole, and before
            // the pop, while the copy still keeps the text alive.
            out.append(text, length);
            lua_pop(L, 1);
            return;
        }
        case LUA_TNIL:
            out += "nil";
            return;
        case LUA_TBOOLEAN:
            out += lua_toboolean(L, index) ? "true" : "false";
            return;
        case LUA_TTABLE:
            appendTable(L, index, depth, out);
            return;
        default:
            break;
    }
    const void* address = lua_topointer(L, index);
    // A light userdata holding a null pointer ends up here and is written as nil.
    if (!address) {
        out += "nil";
        return;
    }
    out += fmt::format("{}:0x{:X}", luaL_typename(L, index),
                       reinterpret_cast<std::uintptr_t>(address));
}

void appendAll(lua_State* L, std::string& out) {
    // Arguments are joined by four spaces, and nil arguments are kept: ("a", nil, 2) gives "a
    // nil    2".
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) out += "    ";
        appendVariable(L, i, 0, out);
    }
}

void write(Level level, const std::string& text) {
    switch (level) {
        case Level::Info:
            // The text is passed as an argument, not as the format, because printed tables contain
            // braces that would be read as placeholders.
            engine::log::info("{}", text);
            break;
        case Level::Warning:
            engine::log::warning("{}", text);
            break;
        case Level::Error:
            engine::log::error("{}", text);
            break;
    }
}

// The level is a template parameter, so each instantiation is a plain lua_CFunction of its own and
// needs no upvalue. C++ exceptions are turned into Lua errors here so that they do not travel
// through the interpreter's frames.
template <Level level>
int print(lua_State* L) {
    std::optional<std::string> failure;
    try {
        PooledText line;
        appendAll(L, line.text);
        write(level, line.text);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Raised outside the catch block so no destructor is skipped.
    if (failure) return luaL_error(L, "%s", failure->c_str());
    return 0;
}

}  // namespace

// depth is the level counting starts from, so a higher value shows fewer nested levels before
// "{...}".
std::string LuaLog::PrintVariable(lua_State* L, int index, int depth) {
    std::string out;
    appendVariable(L, index, depth, out);
    return out;
}

std::string LuaLog::FormatPrint(lua_State* L) {
    // Covers the whole current stack, from slot 1 to the top, so native callers should have only
    // the values to print on it.
    std::string out;
    appendAll(L, out);
    return out;
}

void LuaLog::OpenLibs(lua_State* L) {
    lua_register(L, "print_log", print<Level::Info>);
    lua_register(L, "print_warning", print<Level::Warning>);
    lua_register(L, "print_error", print<Level::Error>);
}

void LuaLog::OpenLibs(engine::lua::State& state) {
    // The functions are registered first; the annotations that follow only describe them for the
    // class registry.
    OpenLibs(state.raw());
    state.classes().annotate(
        R"(---Logs its arguments, tables shown with their contents, at info level.
---@param ... any
function print_log(...) end

---Logs its arguments at warning level.
---@param ... any
function print_warning(...) end

---Logs its arguments at error level; a bounded run (run --frames N, script) then fails.
---@param ... any
function print_error(...) end)");
}

}  // namespace city
