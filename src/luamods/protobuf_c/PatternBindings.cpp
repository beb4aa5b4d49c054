/*
 * Exposes patterns to Lua: a script compiles a field list once, then packs positional arguments
 * into a message or unpacks a message into positional results. Each call brings a string of value
 * codes, one per slot, that says how the Lua side represents the value, while the slot's own
 * format says how it is narrowed. Both directions pass through PatternValue, which separates the
 * Lua representation from the wire encoding. The codes and their size token are checked against
 * the pattern before any value is touched, so later code can index codes and slots together.
 */
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Guarded.h"
#include "luamods/protobuf_c/LuaSupport.h"
#include "luamods/protobuf_c/Numbers.h"
#include "luamods/protobuf_c/Pattern.h"
#include "luamods/protobuf_c/ReadMessage.h"
#include "luamods/protobuf_c/Schema.h"
#include "luamods/protobuf_c/WireWriter.h"

namespace city::luamods::pbc {

namespace {

// Address used for zero-length data in the pointer-and-length form, in both directions, so that
// length 0 still comes with a non-null pointer.
const char kEmpty[1] = {0};

Pattern* checkPattern(lua_State* L) {
    return check<Pattern>(L, 1, HandleKind::Pattern);
}

// The value codes must match the pattern slot by slot, and the size token
// must be the one _pattern_size gave for them.
std::string_view checkFormat(lua_State* L, const Pattern& p) {
    std::string_view fmt = checkText(L, 2);
    lua_Integer size = luaL_checkinteger(L, 3);
    // formatSize gives 0 for a malformed format, so requiring a positive size rejects that case
    // even when the script passes 0 as well.
    bool fits = fmt.size() == p.slots().size() && size > 0 &&
                static_cast<size_t>(size) == Pattern::formatSize(fmt);
    // An upper-case code means a Lua table of values, so it has to coincide exactly with an 'a'
    // slot.
    for (size_t i = 0; fits && i < fmt.size(); ++i)
        fits =
            (std::isupper(static_cast<unsigned char>(fmt[i])) != 0) == (p.slots()[i].spec == 'a');
    // An empty pattern with empty codes has size 0 and fails the test above, yet it is valid, so
    // it is let through here.
    if (!fits && !(fmt.empty() && p.slots().empty()))
        luaL_error(L, "pattern format '%s' does not match the pattern", fmt.data());
    return fmt;
}

// Reports a wrong type by returning false and does not raise a Lua error itself, which lets the
// caller name the argument and finish with its own C++ objects first.
bool toValue(lua_State* L, int idx, char code, PatternValue& v) {
    int t = lua_type(L, idx);
    switch (code) {
        case 'i':
        case 'd':
            if (t != LUA_TNUMBER) return false;
            v.integer = doubleToInt64(lua_tonumber(L, idx));
            return true;
        case 'u': {
            if (t != LUA_TNUMBER) return false;
            lua_Number n = lua_tonumber(L, idx);
            // Numbers from 2^63 up to just below 2^64 do not fit int64, so they are converted as
            // unsigned and kept as a bit pattern: 2^63 is held as INT64_MIN. The rest, negatives
            // included, take the signed saturating path.
            v.integer = n >= 9223372036854775808.0 && n < 18446744073709551616.0
                            ? static_cast<int64_t>(static_cast<uint64_t>(n))
                            : doubleToInt64(n);
            return true;
        }
        case 'r':
            if (t != LUA_TNUMBER) return false;
            v.kind = PatternValue::Real;
            v.real = lua_tonumber(L, idx);
            return true;
        case 'b':
            // Follows Lua truth, so each type is accepted: nil and a missing argument give 0,
            // while the number 0 gives 1.
            v.integer = lua_toboolean(L, idx);
            return true;
        case 'p':
            if (t != LUA_TLIGHTUSERDATA) return false;
            // Only the low 32 bits count and they widen without a sign: 0xFFFFFFFF becomes
            // 4294967295, which a 'd' slot then narrows to -1.
            v.integer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, idx)));
            return true;
        case 'x':
            if (t == LUA_TLIGHTUSERDATA) {
                v.integer =
                    static_cast<int64_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, idx)));
                return true;
            }
            // A string in this form is the raw memory of an int64 in host byte order, so any
            // length but 8 is refused.
            if (t != LUA_TSTRING || lua_objlen(L, idx) != 8) return false;
            std::memcpy(&v.integer, lua_tostring(L, idx), 8);
            return true;
        case 's':
        case 'm': {
            v.kind = PatternValue::Bytes;
            // The explicit type test keeps numbers out, which lua_tolstring would otherwise
            // convert in place. The view points into the Lua string, so that string has to stay on
            // the stack until the value is written.
            if (t == LUA_TSTRING) {
                size_t n;
                const char* s = lua_tolstring(L, idx, &n);
                v.bytes = {s, n};
                return true;
            }
            if (code != 'm' || t != LUA_TTABLE) return false;
            lua_rawgeti(L, idx, 1);
            lua_rawgeti(L, idx, 2);
            const char* p = static_cast<const char*>(lua_touserdata(L, -2));
            lua_Number n = lua_tonumber(L, -1);
            bool ok = lua_type(L, -2) == LUA_TLIGHTUSERDATA && n >= 0 && (p || n == 0);
            lua_pop(L, 2);
            if (ok) v.bytes = {p ? p : kEmpty, static_cast<size_t>(n)};
            return ok;
        }
    }
    return false;
}

// Appends one slot; returns false when a value has the wrong type.
bool packSlot(lua_State* L, int idx, char code, const Pattern::Slot& slot, std::string& out) {
    const Field& field = *slot.field;
    if (slot.spec != 'a') {
        PatternValue v;
        if (!toValue(L, idx, code, v)) return false;
        // Narrowing comes before the default test, so the test sees what would really be stored:
        // 256 in a 'c' slot becomes 0 and is left out if an optional field defaults to 0.
        Pattern::store(slot.spec, field, v);
        if (Pattern::isDefault(field, v)) return true;
        return Pattern::write(out, field, v, false);
    }
    if (lua_type(L, idx) != LUA_TTABLE) return false;
    char element = static_cast<char>(std::tolower(static_cast<unsigned char>(code)));
    size_t n = lua_objlen(L, idx);
    // A packed field needs its byte length in front of its elements, so they are gathered here
    // first; unpacked elements go straight to the output with a tag each. Elements are neither
    // narrowed nor compared with the default, so zeros keep their place.
    std::string run;
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, static_cast<int>(i));
        PatternValue v;
        bool ok = toValue(L, -1, element, v);
        if (ok) ok = Pattern::write(field.packed ? run : out, field, v, field.packed);
        // Popped only after the write, because a text value still points into the Lua string.
        lua_pop(L, 1);
        if (!ok) return false;
    }
    // An empty array writes nothing, not even a tag with length 0.
    if (field.packed && !run.empty()) {
        WireWriter w(out);
        w.tag(field.number, kLengthDelimited);
        w.bytes(run);
    }
    return true;
}

// An unknown type or bad format returns no values and leaves the reason on the schema. The pattern
// keeps a reference to the schema's message type, so that type has to outlive it.
int patternNew(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    std::string_view typeName = checkText(L, 2);
    std::string_view format = checkText(L, 3);
    const MessageType* type = env->message(typeName);
    if (!type) {
        env->setError("pattern: unknown type " + std::string(typeName));
        return 0;
    }
    std::string error;
    auto pattern = Pattern::create(*type, format, error);
    if (!pattern) {
        env->setError(std::move(error));
        return 0;
    }
    pattern->setRoot();
    // The unique_ptr gives up ownership here; from now on the pattern is freed through
    // patternDelete.
    pushHandle(L, pattern.release());
    return 1;
}

int patternDelete(lua_State* L) {
    Pattern* p = checkPattern(L);
    if (p->deletable()) std::unique_ptr<Pattern>(p).reset();
    return 0;
}

int patternSize(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(Pattern::formatSize(checkText(L, 1))));
    return 1;
}

int patternPack(lua_State* L) {
    Pattern* p = checkPattern(L);
    std::string_view fmt = checkFormat(L, *p);
    // Arguments 1 to 3 are the pattern, the codes and the size token. Slots are visited by field
    // number, but slot i always reads argument 4 + i.
    constexpr int kFirstValue = 4;
    int bad = 0;
    {
        // This scope ends before luaL_error below, which may leave by a jump that skips
        // destructors, so the buffer is already released by then. Only the one-based slot number
        // in bad survives, with 0 meaning success.
        std::string out;
        for (uint32_t i : p->writeOrder()) {
            if (!packSlot(L, kFirstValue + i, fmt[i], p->slots()[i], out)) {
                bad = static_cast<int>(i) + 1;
                break;
            }
        }
        if (!bad) {
            lua_pushlstring(L, out.data(), out.size());
            return 1;
        }
    }
    return luaL_error(L, "pattern pack: bad value #%d for field %s", bad,
                      p->slots()[bad - 1].field->name.c_str());
}

// Turns a stored entry, or the field's default if there is none, into a PatternValue. Bytes are
// held as a view, so their owner must live until the value has been pushed.
PatternValue entryValue(const ReadMessage& m, const Field& field, const ReadMessage::Entry* e) {
    if (!e) return Pattern::defaultValue(field);
    PatternValue v;
    if (field.isBytesLike()) {
        v.kind = PatternValue::Bytes;
        v.bytes = m.bytes(*e);
    } else if (field.isReal()) {
        v.kind = PatternValue::Real;
        v.real = wireToDouble(field, e->bits);
    } else {
        v.integer = wireToInt64(field, e->bits);
    }
    return v;
}

void pushValue(lua_State* L, char code, const Field& field, const PatternValue& v) {
    // Both numeric forms are prepared up front, so a code can be used with either kind: code 'i'
    // on a real 2.7 pushes 2.
    double asReal = v.kind == PatternValue::Real ? v.real : static_cast<double>(v.integer);
    int64_t asInt = v.kind == PatternValue::Real ? doubleToInt64(v.real) : v.integer;
    switch (code) {
        case 'i':
        case 'd':
            lua_pushnumber(L, static_cast<double>(asInt));
            return;
        case 'u':
            lua_pushnumber(L, static_cast<double>(static_cast<uint64_t>(asInt)));
            return;
        case 'r':
            lua_pushnumber(L, asReal);
            return;
        case 'b':
            lua_pushboolean(L, asInt != 0);
            return;
        case 'p':
            lua_pushlightuserdata(
                L, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(asInt))));
            return;
        case 'x': {
            char buf[8];
            std::memcpy(buf, &asInt, 8);
            lua_pushlstring(L, buf, 8);
            return;
        }
        case 'm':
            lua_createtable(L, 2, 0);
            // Hands over the address without copying, so the bytes behind it must still exist when
            // the script uses it. Code 's' makes a Lua copy instead.
            lua_pushlightuserdata(L, const_cast<char*>(v.bytes.empty() ? kEmpty : v.bytes.data()));
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, static_cast<lua_Integer>(v.bytes.size()));
            lua_rawseti(L, -2, 2);
            return;
        default:  // 's'
            if (v.kind == PatternValue::Bytes) {
                lua_pushlstring(L, v.bytes.data(), v.bytes.size());
                return;
            }
            // Text for a numeric value is the enum name. A number without a name, or a field
            // without an enum type, pushes nil so that the later results keep their positions.
            const std::string* name = field.enumType ? field.enumType->nameOf(asInt) : nullptr;
            if (name)
                lua_pushlstring(L, name->data(), name->size());
            else
                lua_pushnil(L);
    }
}

// Leaves exactly one value on the stack per slot, which the result count in patternUnpack relies
// on. As in packing, a singular value is narrowed to its slot and array elements are not.
void pushSlot(lua_State* L, const ReadMessage& m, char code, const Pattern::Slot& slot) {
    const Field& field = *slot.field;
    if (slot.spec != 'a') {
        PatternValue v = entryValue(m, field, m.entry(field, 0));
        Pattern::store(slot.spec, field, v);
        pushValue(L, code, field, v);
        return;
    }
    char element = static_cast<char>(std::tolower(static_cast<unsigned char>(code)));
    size_t n = m.size(field);
    lua_createtable(L, static_cast<int>(n), 0);
    for (size_t i = 0; i < n; ++i) {
        pushValue(L, element, field, entryValue(m, field, m.entry(field, i)));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int patternUnpack(lua_State* L) {
    Pattern* p = checkPattern(L);
    std::string_view fmt = checkFormat(L, *p);
    std::string_view data = checkData(L, 4);
    int count = static_cast<int>(p->slots().size());
    // Room for one result per slot plus a few temporaries, such as the nested table and its parts
    // while an array is being filled.
    if (!lua_checkstack(L, count + 4)) return luaL_error(L, "pattern unpack: too many values");
    std::string error;
    auto message = ReadMessage::view(p->type(), data, error);
    // Malformed data gives no results at all, not a partial set.
    if (!message) return 0;
    for (int i = 0; i < count; ++i)
        pushSlot(L, *message, fmt[i], p->slots()[i]);
    return count;
}

const luaL_Reg kFunctions[] = {
    {"_pattern_new", guarded<patternNew>},       {"_pattern_delete", guarded<patternDelete>},
    {"_pattern_size", guarded<patternSize>},     {"_pattern_pack", guarded<patternPack>},
    {"_pattern_unpack", guarded<patternUnpack>}, {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* patternFunctions() {
    return kFunctions;
}

}  // namespace city::luamods::pbc
