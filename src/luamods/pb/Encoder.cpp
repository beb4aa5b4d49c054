/*
 * Walks a Lua table along its schema type and appends the wire bytes to a ByteBuffer. Control goes
 * from message to field, then through repeated, map or single down to scalars or back into message
 * for a nested one. Scalars are first turned into the exact bits for the wire, so that the test
 * for zero and the writing share one form. Encode hooks may swap a value before it is written. On
 * success each step leaves the Lua stack at its former height; on failure the stack and a partly
 * written buffer are left to the caller.
 */
#include "luamods/pb/Encoder.h"

#include <google/protobuf/wire_format_lite.h>

#include <bit>

#include "luamods/pb/IntegerText.h"

namespace city::luamods::pb {

using google::protobuf::internal::WireFormatLite;

Encoder::Encoder(lua_State* L, ModuleState& state, ByteBuffer& out)
    : L_(L), state_(state), options_(state.options), out_(out) {
    state_.names().push(L);
    // The names table stays at this absolute index while fields are encoded, so nothing may pop it
    // during that time.
    names_ = lua_gettop(L);
}

// The index must be absolute, because pushes made before it is read would shift a relative one.
// The hook runs before the table check, so it may turn another kind of value into a table.
bool Encoder::encode(const Type& type, int value, bool schemaOrder) {
    schemaOrder_ = schemaOrder || options_.encodeOrder;
    if (options_.encodeHooks && type.hasEncodeHook && !runHook(type, value)) return false;
    if (!lua_istable(L_, value)) return fail("table expected, got %s", luaL_typename(L_, value));
    return message(type, value, 0);
}

bool Encoder::message(const Type& type, int table, int depth) {
    // Depth starts at 0, so levels 0 to 99 are accepted. This is also what stops a table that
    // contains itself.
    if (depth >= kMaxDepth) return fail("message nesting too deep (a table contains itself?)");
    // Recursion keeps keys, values and hook results of outer levels on the stack, so each level
    // asks for its own room.
    if (!lua_checkstack(L_, 16)) return fail("stack overflow");
    if (schemaOrder_) {
        // Indexes, not iterators: a hook run below may change the type.
        for (size_t i = 0; i < type.fields.size(); ++i) {
            const Field& f = *type.fields[i];
            pushName(f.lua);
            lua_rawget(L_, table);
            if (!lua_isnil(L_, -1) && !field(f, lua_gettop(L_), depth)) return false;
            lua_pop(L_, 1);
        }
        return true;
    }
    lua_pushnil(L_);
    while (lua_next(L_, table) != 0) {
        // Keys of other types are skipped without conversion; lua_tostring would change a number
        // key in place and confuse lua_next.
        if (lua_type(L_, -2) == LUA_TSTRING) {
            // Interned strings: a key equal to a field name is that very string.
            const Field* f = type.fieldByLuaName(lua_tostring(L_, -2));
            if (f != nullptr && !field(*f, lua_gettop(L_), depth)) return false;
        }
        lua_pop(L_, 1);
    }
    return true;
}

bool Encoder::field(const Field& f, int value, int depth) {
    if (f.subtype != nullptr && !f.subtype->live) return true;  // its type was cleared
    if (f.repeated) return repeated(f, value, depth);
    const Type* owner = f.owner();
    // A proto3 field outside a oneof is left out when zero, as the reader restores it. In a oneof
    // a zero is written, because its presence tells which member is set.
    bool omitZero =
        owner != nullptr && owner->proto3 && f.oneofIndex < 0 && !options_.encodeDefaultValues;
    return single(f, value, depth, omitZero);
}

bool Encoder::repeated(const Field& f, int table, int depth) {
    if (!lua_istable(L_, table))
        return fail("table expected for field '%s', got %s", f.name.c_str(),
                    luaL_typename(L_, table));
    if (f.isMap()) return map(f, table, depth);
    if (!f.packed) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L_, table, i);
            // The list ends at the first nil, so {1, nil, 3} writes just the 1.
            if (lua_isnil(L_, -1)) break;
            // Zero elements are written, since dropping one would shift those after it.
            if (!single(f, lua_gettop(L_), depth, false)) return false;
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        return true;
    }
    // The start is remembered because the tag and length place go out before it is known whether
    // there are elements. An empty list is then cut back to this point and leaves no trace.
    size_t start = out_.size();
    writeTag(f.number, kBytes);
    size_t mark = out_.beginLength();
    int count = 0;
    for (int i = 1;; ++i, ++count) {
        lua_rawgeti(L_, table, i);
        if (lua_isnil(L_, -1)) break;
        uint64_t bits = 0;
        if (!scalarBits(f, lua_gettop(L_), bits)) return false;
        writeScalar(f.type, bits);
        lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
    if (count == 0)
        out_.truncate(start);
    else
        out_.endLength(mark);
    return true;
}

// Each pair becomes a length-delimited entry with the key as field 1 and the value as field 2.
// Entries follow lua_next order, which Lua does not define, even when fields are written in schema
// order.
bool Encoder::map(const Field& f, int table, int depth) {
    const Field* keyField = f.subtype->fieldByNumber(1);
    const Field* valueField = f.subtype->fieldByNumber(2);
    lua_pushnil(L_);
    while (lua_next(L_, table) != 0) {
        writeTag(f.number, kBytes);
        size_t mark = out_.beginLength();
        int top = lua_gettop(L_);
        // Zero keys and values are left out of the entry.
        if (keyField != nullptr && !single(*keyField, top - 1, depth + 1, true)) return false;
        if (valueField != nullptr && !single(*valueField, top, depth + 1, true)) return false;
        out_.endLength(mark);
        // Drops the value and keeps the key, which lua_next needs to go on.
        lua_settop(L_, top - 1);
    }
    return true;
}

bool Encoder::single(const Field& f, int value, int depth, bool omitZero) {
    // Messages ignore omitZero: an empty table is still written, with length 0, because its
    // presence carries meaning.
    if (f.isMessage()) return submessage(f, value, depth);
    if (f.type == FieldType::String || f.type == FieldType::Bytes) {
        // Numbers are refused rather than converted. The value may be a map key, and lua_tolstring
        // would alter it in place during the traversal.
        if (lua_type(L_, value) != LUA_TSTRING)
            return fail("string expected for field '%s', got %s", f.name.c_str(),
                        luaL_typename(L_, value));
        size_t length = 0;
        const char* bytes = lua_tolstring(L_, value, &length);
        if (omitZero && length == 0) return true;
        writeTag(f.number, kBytes);
        out_.writeVarint(length);
        out_.writeBytes(bytes, length);
        return true;
    }
    uint64_t bits = 0;
    if (!scalarBits(f, value, bits)) return false;
    // The test is on the wire bits, so a float of -0.0 has its sign bit set and is kept.
    if (omitZero && bits == 0) return true;
    writeTag(f.number, wireTypeOf(f.type));
    writeScalar(f.type, bits);
    return true;
}

bool Encoder::submessage(const Field& f, int value, int depth) {
    // Groups and fields without a subtype are skipped without an error.
    if (f.type == FieldType::Group || f.subtype == nullptr) return true;
    int top = lua_gettop(L_);
    if (options_.encodeHooks && f.subtype->hasEncodeHook && !runHook(*f.subtype, value))
        return false;
    if (!lua_istable(L_, value))
        return fail("table expected for field '%s', got %s", f.name.c_str(),
                    luaL_typename(L_, value));
    writeTag(f.number, kBytes);
    size_t mark = out_.beginLength();
    if (!message(*f.subtype, value, depth + 1)) return false;
    out_.endLength(mark);
    // Removes a hook result that may still lie above the original value.
    lua_settop(L_, top);
    return true;
}

bool Encoder::scalarBits(const Field& f, int value, uint64_t& bits) {
    switch (f.type) {
        case FieldType::Bool:
            // Lua truth applies: nil and false give 0, while the number 0 and an empty string give
            // 1.
            bits = lua_toboolean(L_, value) ? 1 : 0;
            return true;
        case FieldType::Float:
        case FieldType::Double: {
            if (lua_type(L_, value) != LUA_TNUMBER && !lua_isnumber(L_, value))
                return fail("number expected for field '%s', got %s", f.name.c_str(),
                            luaL_typename(L_, value));
            double number = lua_tonumber(L_, value);
            bits = f.type == FieldType::Float ? std::bit_cast<uint32_t>(static_cast<float>(number))
                                              : std::bit_cast<uint64_t>(number);
            return true;
        }
        case FieldType::Enum:
            return enumBits(f, value, bits);
        default:
            break;
    }
    if (!integer(f, value, bits)) return false;
    switch (f.type) {
        case FieldType::Int32:
            // Negative int32 values are sign-extended to 64 bits, as protobuf requires, so -1
            // takes ten varint bytes. Values beyond 32 bits keep their low half: 4294967295
            // becomes -1.
            bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(bits)));
            break;
        case FieldType::Sint32:
            // ZigZag keeps small negative numbers short: 0, -1, 1 and -2 become 0, 1, 2 and 3.
            bits = WireFormatLite::ZigZagEncode32(static_cast<int32_t>(bits));
            break;
        case FieldType::Sint64:
            bits = WireFormatLite::ZigZagEncode64(static_cast<int64_t>(bits));
            break;
        case FieldType::Uint32:
        case FieldType::Fixed32:
        case FieldType::Sfixed32:
            bits = static_cast<uint32_t>(bits);
            break;
        default:
            break;
    }
    return true;
}

bool Encoder::enumBits(const Field& f, int value, uint64_t& bits) {
    int top = lua_gettop(L_);
    if (options_.encodeHooks && f.subtype->hasEncodeHook && !runHook(*f.subtype, value))
        return false;
    bool ok = true;
    // A string is looked up as a value name and is not parsed as a number, so "5" fails unless a
    // value has that name. The lookup and error text must come before the stack is reset, as the
    // name points into a Lua string held there.
    if (lua_type(L_, value) == LUA_TSTRING) {
        const char* name = lua_tostring(L_, value);
        const EnumValue* known = f.subtype->valueByLuaName(name);
        if (known == nullptr)
            ok = fail("can not encode unknown enum '%s' at field '%s'", name, f.name.c_str());
        else
            bits = static_cast<uint64_t>(static_cast<int64_t>(known->number));
    } else if ((ok = integer(f, value, bits))) {
        bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(bits)));
    }
    lua_settop(L_, top);
    return ok;
}

bool Encoder::integer(const Field& f, int value, uint64_t& bits) {
    int type = lua_type(L_, value);
    if (type == LUA_TNUMBER) {
        double number = lua_tonumber(L_, value);
        // Fractions truncate; only what int64 holds is accepted.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
            return fail("number out of integer range for field '%s'", f.name.c_str());
        bits = static_cast<uint64_t>(static_cast<int64_t>(number));
        return true;
    }
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L_, value, &length);
        if (IntegerText::parse({text, length}, bits)) return true;
    }
    return fail("number/'#number' expected for field '%s', got %s", f.name.c_str(),
                luaL_typename(L_, value));
}

void Encoder::writeScalar(FieldType type, uint64_t bits) {
    switch (wireTypeOf(type)) {
        case kFixed32:
            out_.writeFixed32(static_cast<uint32_t>(bits));
            return;
        case kFixed64:
            out_.writeFixed64(bits);
            return;
        default:
            out_.writeVarint(bits);
            return;
    }
}

// Calls the hook with the value as its one argument. A nil result keeps the original; any other
// result stays on the stack and the index is moved to it, so the caller must restore the height
// later.
bool Encoder::runHook(const Type& type, int& value) {
    state_.pushSlot(L_, TypeSlot::EncodeHook, &type);
    lua_pushvalue(L_, value);
    if (lua_pcall(L_, 1, 1, 0) != 0) {
        hookFailed_ = true;
        const char* message = lua_tostring(L_, -1);
        // An error object that is neither string nor number has no text, hence the fixed message.
        error_ = message != nullptr ? message : "error in encode hook";
        return false;
    }
    if (lua_isnil(L_, -1)) {
        lua_pop(L_, 1);
        return true;
    }
    value = lua_gettop(L_);
    return true;
}

}  // namespace city::luamods::pb
