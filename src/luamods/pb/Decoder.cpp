/*
 * Turns a protobuf message into Lua tables, guided by the Type and Field descriptions. decode()
 * runs message(), which reads tag after tag and gives each known field to field(); repeated,
 * packed and map fields branch off there, and submessages recurse into message(). When a message
 * ends, fillDefaults() handles the absent fields, and a hook may then replace the result. A step
 * that fails returns false with the text in error_, and leaves stream limits and Lua stack as they
 * were at that point, so decoding cannot go on after it.
 */
#include "luamods/pb/Decoder.h"

#include <google/protobuf/wire_format_lite.h>

#include <bit>

#include "luamods/pb/DefaultValues.h"
#include "luamods/pb/LuaInt64.h"

namespace city::luamods::pb {

using google::protobuf::internal::WireFormatLite;

// Which fields of one message were present; fields past the bitmap are looked
// up in the table instead.
class Decoder::Seen {
public:
    static constexpr size_t kBits = 256;
    // Index 70 sets bit 6 of word 1. An index of 256 or more is not recorded, and has() answers -1
    // for it.
    void mark(size_t index) {
        if (index < kBits) bits_[index / 64] |= uint64_t{1} << (index % 64);
    }
    // -1: unknown (index past the bitmap).
    int has(size_t index) const {
        if (index >= kBits) return -1;
        return (bits_[index / 64] >> (index % 64)) & 1;
    }

private:
    uint64_t bits_[kBits / 64] = {};
};

Decoder::Decoder(lua_State* L, ModuleState& state, const char* data, size_t size)
    : L_(L),
      state_(state),
      options_(state.options),
      data_(data),
      in_(reinterpret_cast<const uint8_t*>(data), static_cast<int>(size)) {
    // readLength() and packed() measure against the innermost limit, so the whole input is set as
    // the outermost one.
    in_.PushLimit(static_cast<int>(size));
    // The names table stays on the Lua stack while decoding and is reached by its absolute index,
    // so the code below must not pop beneath its own values.
    state_.names().push(L);
    names_ = lua_gettop(L);
}

// Table must be an absolute stack index, since values are pushed before it is used. userTable says
// the table may already hold values, which defaults must not overwrite. On success one value is
// left on top: the table, or what the hook returned for it.
bool Decoder::decode(const Type& type, int table, bool userTable) {
    if (!message(type, table, 0, userTable)) return false;
    lua_pushvalue(L_, table);
    return !(options_.hooks && type.hasHook) || runHook(type);
}

// Expects the stream limit to be set at the end of this message, which is what makes the tag read
// return 0 there. Only a failing field makes it return false.
bool Decoder::message(const Type& type, int table, int depth, bool userTable) {
    Seen seen;
    for (;;) {
        uint32_t tag = in_.ReadTagNoLastTag();
        if (tag == 0) break;  // end, or a truncated tag: the message ends here
        // The tag holds the field number above three bits of wire type: 26 is field 3 with wire
        // type 2.
        const Field* f = type.fieldByNumber(tag >> 3);
        if (f == nullptr || f->type == FieldType::Group ||
            (f->subtype != nullptr && !f->subtype->live)) {
            // Unknown fields, groups and fields whose subtype is no longer live are skipped. A
            // stray group end or a field that cannot be skipped ends the message without an error,
            // and the defaults are still filled in.
            if ((tag & 7) == kGroupEnd || !WireFormatLite::SkipField(&in_, tag)) break;
            continue;
        }
        if (!field(*f, tag, table, depth)) return false;
        // The index must equal the field's position in type.fields, because fillDefaults() asks by
        // position.
        seen.mark(static_cast<size_t>(f->index));
    }
    fillDefaults(type, table, seen, depth, userTable);
    return true;
}

bool Decoder::field(const Field& f, uint32_t tag, int table, int depth) {
    uint32_t wireType = tag & 7;
    if (f.repeated) return repeated(f, wireType, table, depth);
    if (wireType != wireTypeOf(f.type)) return mismatch(f, wireType);
    // The key goes on the stack before the value, the order lua_rawset needs.
    pushName(f.lua);
    if (!pushValue(f, depth)) return false;
    lua_rawset(L_, table);
    // A oneof also records which member is set, under the oneof's own name: reading member a of
    // oneof kind stores "a" in table.kind. With several members on the wire, the last one read is
    // recorded.
    if (f.oneofIndex >= 0 && f.owner() != nullptr) {
        const auto& oneofs = f.owner()->oneofs;
        if (static_cast<size_t>(f.oneofIndex) < oneofs.size()) {
            pushName(oneofs[f.oneofIndex]);
            pushName(f.lua);
            lua_rawset(L_, table);
        }
    }
    return true;
}

// Adds to the field's container, which may already hold elements, since the elements of one field
// can arrive under several tags.
bool Decoder::repeated(const Field& f, uint32_t wireType, int table, int depth) {
    if (f.isMap()) {
        if (wireType != kBytes) return mismatch(f, wireType);
        pushContainer(f, table, 4);
        bool ok = mapEntry(f, lua_gettop(L_), depth);
        lua_pop(L_, 1);
        return ok;
    }
    // Scalars are accepted both packed and one per tag, whichever way the field was declared.
    bool packedRun = wireType == kBytes && f.isScalar();
    if (!packedRun && wireType != wireTypeOf(f.type)) return mismatch(f, wireType);
    pushContainer(f, table, packedRun ? packedCount(f) : 4);
    int array = lua_gettop(L_);
    bool ok = true;
    if (packedRun) {
        ok = packed(f, array);
    } else if (pushValue(f, depth)) {
        // Appends after the present length, so elements keep their order on the wire.
        lua_rawseti(L_, array, static_cast<int>(lua_objlen(L_, array)) + 1);
    } else {
        ok = false;
    }
    // Drops the container and whatever a failed value left above it; the container itself is
    // already stored in the table.
    lua_settop(L_, array - 1);
    return ok;
}

// The limit marks the end of the run, so a value that crosses it fails to read instead of taking
// bytes of the next field. Bytes 96 01 05 in an int32 run give 150 and 5.
bool Decoder::packed(const Field& f, int array) {
    uint64_t length = 0;
    if (!readLength(length)) return false;
    auto limit = in_.PushLimit(static_cast<int>(length));
    // Counted here rather than asking Lua for the length at each element.
    int n = static_cast<int>(lua_objlen(L_, array));
    while (in_.BytesUntilLimit() > 0) {
        if (!pushValue(f, 0)) return false;
        lua_rawseti(L_, array, ++n);
    }
    in_.PopLimit(limit);
    return true;
}

// Reads an entry as a small message with key 1 and value 2, in either order, into two fixed stack
// slots. If a part comes twice, the later one replaces the earlier.
bool Decoder::mapEntry(const Field& f, int map, int depth) {
    uint64_t length = 0;
    if (!readLength(length)) return false;
    if (depth >= kMaxDepth)
        return fail("message nesting too deep at offset %d", in_.CurrentPosition() + 1);
    lua_checkstack(L_, 8);
    auto limit = in_.PushLimit(static_cast<int>(length));
    const Type& entry = *f.subtype;
    const Field* keyField = entry.fieldByNumber(1);
    const Field* valueField = entry.fieldByNumber(2);
    int top = lua_gettop(L_);
    lua_pushnil(L_);  // key slot
    lua_pushnil(L_);  // value slot
    for (;;) {
        uint32_t tag = in_.ReadTagNoLastTag();
        if (tag == 0) break;
        const Field* part = entry.fieldByNumber(tag >> 3);
        if (part == nullptr || (part != keyField && part != valueField) || part->repeated ||
            part->type == FieldType::Group || (part->subtype != nullptr && !part->subtype->live)) {
            if ((tag & 7) == kGroupEnd || !WireFormatLite::SkipField(&in_, tag)) break;
            continue;
        }
        if ((tag & 7) != wireTypeOf(part->type)) return mismatch(*part, tag & 7);
        // The entry counts as a level of its own, so a message value is decoded two levels below
        // the map's owner.
        if (!pushValue(*part, depth + 1)) return false;
        lua_replace(L_, part == keyField ? top + 1 : top + 2);
    }
    // The loop can stop before the entry's end, so the rest is skipped and the next tag is read
    // from the right place.
    in_.Skip(in_.BytesUntilLimit());
    in_.PopLimit(limit);
    // A missing key or value reads as its zero value.
    for (int slot = 1; slot <= 2; ++slot) {
        if (!lua_isnil(L_, top + slot)) continue;
        // When a part has no usable field or its type is not live, the entry is dropped and
        // decoding goes on.
        if (!pushEntryPart(slot == 1 ? keyField : valueField, depth)) {
            lua_settop(L_, top);
            return true;
        }
        lua_replace(L_, top + slot);
    }
    // Only NaN differs from itself, and lua_rawset raises an error for such a key.
    if (lua_type(L_, top + 1) == LUA_TNUMBER &&
        lua_tonumber(L_, top + 1) != lua_tonumber(L_, top + 1)) {
        lua_settop(L_, top);  // a NaN key cannot be stored
        return true;
    }
    // Pops both slots, which brings the stack back to where it was; an equal key already in the
    // map gets the new value.
    lua_rawset(L_, map);
    return true;
}

// Pushes one value when it returns true and nothing when it returns false.
bool Decoder::pushEntryPart(const Field* part, int depth) {
    if (part == nullptr || (part->subtype != nullptr && !part->subtype->live)) return false;
    if (part->isMessage()) {
        pushEmptyMessage(*part->subtype, depth + 1);
        return true;
    }
    DefaultValues(L_, state_).pushZero(*part);
    return true;
}

// Pushes exactly one value on success. The wire type has been checked by the caller, so the
// field's type alone decides how the bytes are read.
bool Decoder::pushValue(const Field& f, int depth) {
    uint64_t v = 0;
    switch (f.type) {
        case FieldType::Int32:
            if (!readVarint(v)) return false;
            // A negative int32 is sent as a 64-bit varint, and its low 32 bits restore it: all
            // bits set gives -1.
            lua_pushnumber(L_, static_cast<int32_t>(v));
            return true;
        case FieldType::Uint32:
            if (!readVarint(v)) return false;
            lua_pushnumber(L_, static_cast<uint32_t>(v));
            return true;
        case FieldType::Sint32:
            if (!readVarint(v)) return false;
            // ZigZag keeps small negative numbers short: 1 stands for -1, 2 for 1 and 3 for -2.
            lua_pushnumber(L_, WireFormatLite::ZigZagDecode32(static_cast<uint32_t>(v)));
            return true;
        case FieldType::Int64:
            if (!readVarint(v)) return false;
            // The last argument is true for the signed types and false for Uint64 and Fixed64.
            pushInt64(L_, options_.int64Mode, v, true);
            return true;
        case FieldType::Uint64:
            if (!readVarint(v)) return false;
            pushInt64(L_, options_.int64Mode, v, false);
            return true;
        case FieldType::Sint64:
            if (!readVarint(v)) return false;
            pushInt64(L_, options_.int64Mode, WireFormatLite::ZigZagDecode64(v), true);
            return true;
        case FieldType::Bool:
            if (!readVarint(v)) return false;
            lua_pushboolean(L_, v != 0);
            return true;
        case FieldType::Enum:
            if (!readVarint(v)) return false;
            pushEnum(*f.subtype, static_cast<int32_t>(v));
            // The hook sees the name or number just pushed and may put another value in its place.
            return !(options_.hooks && f.subtype->hasHook) || runHook(*f.subtype);
        case FieldType::Fixed32:
        case FieldType::Sfixed32:
        case FieldType::Float: {
            uint32_t bits = 0;
            // Taken before the read, so the error points at the start of the value, counted from
            // 1.
            int at = in_.CurrentPosition();
            if (!in_.ReadLittleEndian32(&bits))
                return fail("invalid fixed32 value at offset %d", at + 1);
            if (f.type == FieldType::Float)
                lua_pushnumber(L_, std::bit_cast<float>(bits));
            else if (f.type == FieldType::Sfixed32)
                lua_pushnumber(L_, static_cast<int32_t>(bits));
            else
                lua_pushnumber(L_, bits);
            return true;
        }
        case FieldType::Fixed64:
        case FieldType::Sfixed64:
        case FieldType::Double: {
            int at = in_.CurrentPosition();
            if (!in_.ReadLittleEndian64(&v))
                return fail("invalid fixed64 value at offset %d", at + 1);
            if (f.type == FieldType::Double)
                lua_pushnumber(L_, std::bit_cast<double>(v));
            else
                pushInt64(L_, options_.int64Mode, v, f.type == FieldType::Sfixed64);
            return true;
        }
        case FieldType::String:
        case FieldType::Bytes: {
            uint64_t length = 0;
            if (!readLength(length)) return false;
            // The stream began at data_, so its position is also an offset into it, and the string
            // is copied straight from the input. Zero bytes are kept, as the length is passed
            // along.
            lua_pushlstring(L_, data_ + in_.CurrentPosition(), length);
            in_.Skip(static_cast<int>(length));
            return true;
        }
        case FieldType::Message:
            return pushSubmessage(*f.subtype, depth + 1);
        case FieldType::Group:
            break;
    }
    return fail("unsupported type for field '%s'", f.name.c_str());
}

// Leaves the new table, or its hook's result, on top of the stack.
bool Decoder::pushSubmessage(const Type& type, int depth) {
    uint64_t length = 0;
    if (!readLength(length)) return false;
    // Recursion follows the input, so this bounds how deep nested data can drive the C++ and Lua
    // stacks.
    if (depth >= kMaxDepth)
        return fail("message nesting too deep at offset %d", in_.CurrentPosition() + 1);
    if (!lua_checkstack(L_, 16)) return fail("stack overflow");
    auto limit = in_.PushLimit(static_cast<int>(length));
    lua_createtable(L_, 0, static_cast<int>(type.fields.size()));
    // The table is new, so defaults need not look for values already in it.
    if (!message(type, lua_gettop(L_), depth, false)) return false;
    // message() may stop early; skipping to the limit lets the parent continue just after this
    // submessage.
    in_.Skip(in_.BytesUntilLimit());
    in_.PopLimit(limit);
    return !(options_.hooks && type.hasHook) || runHook(type);
}

// Gives the value's name when the number is known. An unknown number, or enumAsValue, gives the
// number itself.
void Decoder::pushEnum(const Type& type, int32_t number) {
    if (!options_.enumAsValue) {
        if (const EnumValue* value = type.valueByNumber(number)) {
            pushName(value->lua);
            return;
        }
    }
    lua_pushnumber(L_, number);
}

// Leaves the field's container on top of the stack, creating and storing it if the table has none.
void Decoder::pushContainer(const Field& f, int table, int sizeHint) {
    pushName(f.lua);
    // The raw read bypasses metatables, so only a container the table itself holds is reused.
    lua_rawget(L_, table);
    if (lua_istable(L_, -1)) return;
    lua_pop(L_, 1);
    // Sized up front: growing a table rehashes it each time it doubles.
    bool map = f.isMap();
    lua_createtable(L_, map ? 0 : sizeHint, map ? sizeHint : 0);
    if (state_.hasContainerMeta(map)) {
        state_.pushContainerMeta(L_, map);
        lua_setmetatable(L_, -2);
    }
    pushName(f.lua);
    // A copy is stored, so the container remains on top for the caller.
    lua_pushvalue(L_, -2);
    lua_rawset(L_, table);
}

// The result is only a size hint for the new table: 0 is fine when the run cannot be measured, and
// the elements are still all read.
int Decoder::packedCount(const Field& f) const {
    // Peeks at the run without consuming it; packed() checks the length for real.
    const void* at = nullptr;
    int available = 0;
    const_cast<google::protobuf::io::CodedInputStream&>(in_).GetDirectBufferPointerInline(
        &at, &available);
    const auto* p = static_cast<const uint8_t*>(at);
    const uint8_t* end = p + available;
    uint64_t length = 0;
    int shift = 0;
    // Decodes the length varint by hand, 7 bits per byte with the lowest first, until a byte below
    // 0x80 ends it.
    while (p < end && shift < 64) {
        length |= uint64_t{*p & 0x7Fu} << shift;
        shift += 7;
        if (*p++ < 0x80) break;
    }
    if (length > static_cast<uint64_t>(end - p)) return 0;
    switch (wireTypeOf(f.type)) {
        case kFixed32:
            // Fixed-width elements need no scan: 12 bytes are 3 values of 4 bytes.
            return static_cast<int>(length / 4);
        case kFixed64:
            return static_cast<int>(length / 8);
        default:
            break;
    }
    int count = 0;
    // Each varint ends in its only byte below 0x80, so counting those counts the values: 96 01 05
    // holds two.
    for (const uint8_t* q = p; q < p + length; ++q)
        count += *q < 0x80;
    return count;
}

// Handles the fields that were absent, as the options ask. A default metatable does not end the
// work, since empty arrays and messages may still be wanted in the table itself.
void Decoder::fillDefaults(const Type& type, int table, const Seen& seen, int depth,
                           bool userTable) {
    DefaultMode mode = options_.defaults;
    if (mode == DefaultMode::Metatable) {
        DefaultValues(L_, state_).pushTable(const_cast<Type&>(type));
        lua_setmetatable(L_, table);
    }
    bool proto3Zeros = type.proto3 && (mode == DefaultMode::Auto || mode == DefaultMode::Use);
    if (!proto3Zeros && mode != DefaultMode::Use && !options_.decodeDefaultArray &&
        !options_.decodeDefaultMessage)
        return;
    // Indexes, not iterators: a hook run above may have changed the type.
    for (size_t i = 0; i < type.fields.size(); ++i) {
        const Field& f = *type.fields[i];
        int present = seen.has(i);
        if (present == 1) continue;
        // The bitmap has no answer past its end, and it knows nothing of values the caller put
        // into the table, so both cases look in the table.
        if (present == -1 || userTable) {
            pushName(f.lua);
            lua_rawget(L_, table);
            bool exists = !lua_isnil(L_, -1);
            lua_pop(L_, 1);
            if (exists) continue;
        }
        // The key is pushed before it is known whether a default exists, and popped again if not;
        // this relies on pushDefault() pushing nothing when it returns false.
        pushName(f.lua);
        if (!pushDefault(type, f, depth)) {
            lua_pop(L_, 1);
            continue;
        }
        lua_rawset(L_, table);
    }
}

// Pushes the default for one absent field, or returns false if the options give it none.
// Containers start empty, messages are built by pushEmptyMessage(), and other fields take a zero
// or their declared default.
bool Decoder::pushDefault(const Type& owner, const Field& f, int depth) {
    DefaultMode mode = options_.defaults;
    bool proto3Zeros = owner.proto3 && (mode == DefaultMode::Auto || mode == DefaultMode::Use);
    if (f.subtype != nullptr && !f.subtype->live) return false;
    if (f.repeated) {
        if (!proto3Zeros && !options_.decodeDefaultArray) return false;
        lua_newtable(L_);
        bool map = f.isMap();
        if (state_.hasContainerMeta(map)) {
            state_.pushContainerMeta(L_, map);
            lua_setmetatable(L_, -2);
        }
        return true;
    }
    if (f.isMessage()) {
        // Besides the depth limit there is a budget for the whole decode. The cycle check below
        // does not bound breadth: ten message fields that each hold ten more already make 110
        // tables.
        if (!options_.decodeDefaultMessage || depth >= kMaxDepth || defaultMessagesLeft_ == 0)
            return false;
        for (int i = 0; i < defaultDepth_; ++i)
            if (defaultPath_[i] == f.subtype) return false;  // a cycle of message types
        --defaultMessagesLeft_;
        pushEmptyMessage(*f.subtype, depth + 1);
        return true;
    }
    // Members of a oneof get no zero here, because a zero would look like a member that was sent.
    if (proto3Zeros && f.oneofIndex < 0) {
        DefaultValues(L_, state_).pushZero(f);
        return true;
    }
    return mode == DefaultMode::Use && DefaultValues(L_, state_).pushDeclared(f);
}

// Builds a message as if it had arrived empty: with a fresh Seen every field counts as absent.
// Hooks are not run for it.
void Decoder::pushEmptyMessage(const Type& type, int depth) {
    lua_checkstack(L_, 16);
    lua_newtable(L_);
    // While its fields are filled, the type stays on the path that pushDefault() searches; the
    // push and the pop must stay paired.
    defaultPath_[defaultDepth_++] = &type;
    fillDefaults(type, lua_gettop(L_), Seen(), depth, false);
    --defaultDepth_;
}

// Calls the type's hook with the value on top of the stack. A nil result keeps that value, and
// anything else replaces it, so the stack height is the same after success.
bool Decoder::runHook(const Type& type) {
    state_.pushSlot(L_, TypeSlot::Hook, &type);
    lua_pushvalue(L_, -2);
    // The protected call turns an error in the hook into a normal failure that unwinds through the
    // decoder; hookFailed_ tells it apart from bad input.
    if (lua_pcall(L_, 1, 1, 0) != 0) {
        hookFailed_ = true;
        const char* message = lua_tostring(L_, -1);
        // The error may be an object with no text form, for which a fixed message is used.
        error_ = message != nullptr ? message : "error in hook";
        return false;
    }
    if (lua_isnil(L_, -1))
        lua_pop(L_, 1);
    else
        lua_replace(L_, -2);
    return true;
}

// The tag has been read by now, so the offset is that of the byte after it, counted from 1.
bool Decoder::mismatch(const Field& f, uint32_t wireType) {
    return fail("type mismatch for field '%s' at offset %d, %s expected for type %s, got %s",
                f.name.c_str(), in_.CurrentPosition() + 1, wireTypeName(wireTypeOf(f.type)),
                fieldTypeName(f.type), wireTypeName(wireType));
}

bool Decoder::readVarint(uint64_t& value) {
    int at = in_.CurrentPosition();
    if (in_.ReadVarint64(&value)) return true;
    return fail("invalid varint value at offset %d", at + 1);
}

// A length that passes is no larger than the bytes left before the innermost limit, so callers can
// cast it to int and read that many bytes.
bool Decoder::readLength(uint64_t& length) {
    if (!readVarint(length)) return false;
    int at = in_.CurrentPosition();
    if (length > static_cast<uint64_t>(in_.BytesUntilLimit()))
        return fail("unfinished bytes (len %llu at offset %d)",
                    static_cast<unsigned long long>(length), at + 1);
    return true;
}

}  // namespace city::luamods::pb
