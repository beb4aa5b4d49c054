/*
 * Carries values between the Lua stack and a native variant. fromStack copies booleans, numbers
 * and strings out, and holds everything else but nil through a Reference tagged with its Kind;
 * push does the reverse. The typed reads convert nothing between kinds and throw Error through
 * wrongKind on a mismatch.
 */
#include "engine/lua/Value.h"

#include "engine/lua/Error.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaTable.h"

#include <lua.hpp>

#include <cmath>

namespace engine::lua {

Value::Value(LuaTable&& v) : data_(Referenced{std::move(v), Kind::Table}) {}
Value::Value(LuaFunction&& v) : data_(Referenced{std::move(v), Kind::Function}) {}

Value Value::fromStack(lua_State* L, int index) {
    Value v;
    // Switching on the actual type keeps the string "10" a string, where lua_isnumber would accept
    // it as a number.
    switch (lua_type(L, index)) {
        // An index past the top of the stack gives the same nil Value as a real nil.
        case LUA_TNONE:
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            v.data_ = lua_toboolean(L, index) != 0;
            break;
        case LUA_TNUMBER:
            v.data_ = static_cast<double>(lua_tonumber(L, index));
            break;
        case LUA_TSTRING: {
            size_t size = 0;
            const char* data = lua_tolstring(L, index, &size);
            // The bytes are copied because Lua owns the buffer and may free it once the string is
            // collected; the size keeps embedded zeros.
            v.data_ = std::string(data, size);
            break;
        }
        case LUA_TTABLE:
            v.data_ = Referenced{Reference(L, index), Kind::Table};
            break;
        case LUA_TFUNCTION:
            v.data_ = Referenced{Reference(L, index), Kind::Function};
            break;
        case LUA_TUSERDATA:
            v.data_ = Referenced{Reference(L, index), Kind::Userdata};
            break;
        // Threads and light userdata end up here; they can be held and pushed back, but no typed
        // read accepts them.
        default:
            v.data_ = Referenced{Reference(L, index), Kind::Other};
            break;
    }
    return v;
}

void Value::push(lua_State* L) const {
    std::visit(
        [L](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<T, bool>) {
                lua_pushboolean(L, v);
            } else if constexpr (std::is_same_v<T, double>) {
                lua_pushnumber(L, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                lua_pushlstring(L, v.data(), v.size());
            } else {
                // Only Referenced is left here, so a new plain alternative in the variant needs
                // its own branch above.
                v.ref.push(L);
            }
        },
        data_);
}

Value::Kind Value::kind() const {
    // The case numbers follow the order of alternatives in data_, so reordering the variant means
    // changing them too.
    switch (data_.index()) {
        case 0:
            return Kind::Nil;
        case 1:
            return Kind::Boolean;
        case 2:
            return Kind::Number;
        case 3:
            return Kind::String;
        default:
            return std::get<Referenced>(data_).kind;
    }
}

bool Value::truthy() const {
    // As in Lua, 0 and the empty string are true.
    if (isNil()) return false;
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    return true;
}

const char* Value::typeName() const {
    switch (kind()) {
        case Kind::Nil:
            return "nil";
        case Kind::Boolean:
            return "boolean";
        case Kind::Number:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Table:
            return "table";
        case Kind::Function:
            return "function";
        case Kind::Userdata:
            return "userdata";
        case Kind::Other:
            return "other";
    }
    return "other";
}

namespace {
[[noreturn]] void wrongKind(const char* expected, const Value& v) {
    // Reading a string with asNumber, for example, gives "number expected, got string".
    throw Error(std::string(expected) + " expected, got " + v.typeName());
}
}  // namespace

bool Value::asBool() const {
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    wrongKind("boolean", *this);
}

double Value::asNumber() const {
    if (auto* d = std::get_if<double>(&data_)) return *d;
    wrongKind("number", *this);
}

std::int64_t Value::asInteger() const {
    double d = asNumber();
    // 3.0 passes and becomes 3, while 2.5 throws "integer expected, got 2.500000". NaN throws too,
    // as it never equals itself.
    if (d != std::floor(d)) throw Error("integer expected, got " + std::to_string(d));
    return static_cast<std::int64_t>(d);
}

const std::string& Value::asString() const {
    // The result refers into this Value, so it is valid only while the Value lives and keeps its
    // string.
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    wrongKind("string", *this);
}

LuaTable Value::asTable() const {
    // The kind has to be checked first, because functions and userdata sit in the same Referenced
    // alternative.
    if (kind() != Kind::Table) wrongKind("table", *this);
    return LuaTable(std::get<Referenced>(data_).ref.copy());
}

LuaFunction Value::asFunction() const {
    if (kind() != Kind::Function) wrongKind("function", *this);
    return LuaFunction(std::get<Referenced>(data_).ref.copy());
}

lua_State* Value::state() const {
    if (auto* r = std::get_if<Referenced>(&data_)) return r->ref.state();
    return nullptr;
}

Value Value::copy() const {
    Value v;
    if (auto* r = std::get_if<Referenced>(&data_)) {
        v.data_ = Referenced{r->ref.copy(), r->kind};
    } else {
        std::visit(
            [&v](const auto& item) {
                // std::visit compiles this lambda for every alternative, so Referenced, handled
                // above through Reference::copy, is excluded at compile time.
                if constexpr (!std::is_same_v<std::decay_t<decltype(item)>, Referenced>) {
                    v.data_ = item;
                }
            },
            data_);
    }
    return v;
}

}  // namespace engine::lua
