/*
 * Decodes sproto bytes by recursive descent, leaving each value on top of the Lua stack for its
 * parent to store. decodeStruct() matches incoming items to the type's fields; inline values go
 * through pushInline() and data items through pushItem(), which leads to pushArray() or back to
 * pushStruct() for nested data. The first false ends the whole decode, with partly built values
 * left on the stack and earlier fields already set in the caller's table.
 */
#include "luamods/sproto/SprotoDecoder.h"

#include <cstring>

#include "luamods/sproto/SprotoEncoder.h"
#include "luamods/sproto/StructReader.h"
#include "luamods/sproto/WireBytes.h"

namespace city::luamods::sproto {

namespace {

// Counts the `u32 len + bytes` elements of an item array; false if they do not tile it exactly.
bool countElements(const uint8_t* p, uint32_t size, size_t& count) {
    count = 0;
    size_t pos = 0;
    // Comparing with the bytes left avoids adding an unchecked length to pos. Nine bytes holding
    // length 5 and five bytes count as one element; a tenth byte fails, as no length fits in it.
    while (pos < size) {
        if (size - pos < 4) return false;
        uint32_t len = readU32(p + pos);
        pos += 4;
        if (size - pos < len) return false;
        pos += len;
        ++count;
    }
    return true;
}

}  // namespace

bool SprotoDecoder::decode(const SprotoType& type, const uint8_t* data, size_t size, int tableIndex,
                           size_t& used) {
    return decodeStruct(type, data, size, tableIndex, 0, false, used);
}

bool SprotoDecoder::decodeStruct(const SprotoType& type, const uint8_t* p, size_t size,
                                 int tableIndex, int depth, bool raw, size_t& used) {
    if (depth >= kMaxDepth || !lua_checkstack(L_, kStackPerLevel)) return false;
    StructReader reader(p, size);
    if (!reader.valid()) return false;
    const SprotoField* f = type.fields.data();
    const SprotoField* end = f + type.fields.size();
    StructItem it;
    while (reader.next(it)) {
        // f only moves forward, so this is a single merge that needs type.fields sorted by tag.
        // With fields tagged 0, 2 and 5, an item tagged 3 stops f at 5 and is skipped.
        while (f != end && f->tag < it.tag)
            ++f;
        if (f == end || f->tag != it.tag) continue;  // a field this side does not know
        // tableIndex must be absolute, because the name and value are pushed before the table is
        // set.
        lua_pushlstring(L_, f->name.data(), f->name.size());
        bool ok = it.isData ? pushItem(*f, it.data, it.size, depth) : pushInline(*f, it.value);
        if (!ok) return false;
        if (raw) {
            lua_rawset(L_, tableIndex);
        } else {
            lua_settable(L_, tableIndex);
        }
    }
    if (reader.failed()) return false;
    used = reader.used();
    return true;
}

bool SprotoDecoder::pushStruct(const SprotoType& type, const uint8_t* p, uint32_t size, int depth) {
    // Never size the table beyond what the header can actually fill.
    size_t entries = size >= 2 ? readU16(p) : 0;
    size_t fields = type.fields.size();
    // Both counts are upper bounds: a header claiming 65535 entries for a type with three fields
    // reserves room for three.
    lua_createtable(L_, 0, int(entries < fields ? entries : fields));
    size_t used;
    // A nested struct must fill its item exactly, so trailing bytes are an error; the top-level
    // decode() only reports the size used.
    return decodeStruct(type, p, size, lua_gettop(L_), depth + 1, true, used) && used == size;
}

bool SprotoDecoder::pushInline(const SprotoField& f, unsigned value) {
    // Arrays, doubles, strings and structs exist only as data items, so an inline value for them
    // is refused.
    if (f.array) return false;
    if (f.kind == FieldKind::Integer) {
        pushInteger(f, value);
        return true;
    }
    if (f.kind == FieldKind::Boolean) {
        lua_pushboolean(L_, value != 0);
        return true;
    }
    return false;
}

void SprotoDecoder::pushInteger(const SprotoField& f, int64_t v) {
    // Undoes the encoder's scaling: with a scale of 100, 125 becomes 1.25. Lua numbers are doubles
    // by default, so magnitudes above 2^53 can lose low bits.
    if (f.decimals > 0) {
        lua_pushnumber(L_, lua_Number(v) / f.scale);
    } else {
        lua_pushnumber(L_, lua_Number(v));
    }
}

bool SprotoDecoder::pushItem(const SprotoField& f, const uint8_t* p, uint32_t size, int depth) {
    if (f.array) return pushArray(f, p, size, depth);
    switch (f.kind) {
        case FieldKind::Integer:
            if (size == 4) {
                // The int32_t cast keeps the sign, so four FF bytes give -1 and not 4294967295.
                pushInteger(f, int32_t(readU32(p)));
            } else if (size == 8) {
                pushInteger(f, int64_t(readU64(p)));
            } else {
                return false;
            }
            return true;
        case FieldKind::Double: {
            if (size != 8) return false;
            uint64_t bits = readU64(p);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            lua_pushnumber(L_, d);
            return true;
        }
        case FieldKind::String:
            lua_pushlstring(L_, reinterpret_cast<const char*>(p), size);
            return true;
        case FieldKind::Struct:
            return pushStruct(*f.type, p, size, depth);
        // Booleans travel inline, or as single bytes within an array, so a data item is refused.
        case FieldKind::Boolean:
            return false;
    }
    return false;
}

bool SprotoDecoder::pushArray(const SprotoField& f, const uint8_t* p, uint32_t size, int depth) {
    switch (f.kind) {
        case FieldKind::Integer:
        case FieldKind::Double:
            return pushNumberArray(f, p, size);
        case FieldKind::Boolean:
            return pushBooleanArray(p, size);
        default:
            return pushItemArray(f, p, size, depth);
    }
}

// A width byte, then the elements; a lone width byte is an empty array too.
bool SprotoDecoder::pushNumberArray(const SprotoField& f, const uint8_t* p, uint32_t size) {
    if (size <= 1) {
        lua_createtable(L_, 0, 0);
        return true;
    }
    unsigned width = p[0];
    bool isDouble = f.kind == FieldKind::Double;
    // The width is checked before it divides, so a zero byte cannot reach the modulo. Thirteen
    // bytes with width 4 hold (13 - 1) / 4 = 3 elements.
    if (isDouble ? width != 8 : (width != 4 && width != 8)) return false;
    if ((size - 1) % width != 0) return false;
    size_t n = (size - 1) / width;
    lua_createtable(L_, int(n), 0);
    const uint8_t* q = p + 1;
    for (size_t i = 0; i < n; ++i, q += width) {
        if (isDouble) {
            uint64_t bits = readU64(q);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            lua_pushnumber(L_, d);
        } else {
            pushInteger(f, width == 4 ? int64_t(int32_t(readU32(q))) : int64_t(readU64(q)));
        }
        lua_rawseti(L_, -2, int(i + 1));
    }
    return true;
}

bool SprotoDecoder::pushBooleanArray(const uint8_t* p, uint32_t size) {
    // There is no width byte here, so the item size is the element count.
    lua_createtable(L_, int(size), 0);
    for (uint32_t i = 0; i < size; ++i) {
        lua_pushboolean(L_, p[i] != 0);
        lua_rawseti(L_, -2, int(i + 1));
    }
    return true;
}

bool SprotoDecoder::pushItemArray(const SprotoField& f, const uint8_t* p, uint32_t size,
                                  int depth) {
    size_t count;
    // This pass checks every length, so the loop below can read without further bounds checks, and
    // count is at most size / 4.
    if (!countElements(p, size, count)) return false;
    bool keyed = f.keyField >= 0 || f.map;
    lua_createtable(L_, keyed ? 0 : int(count), keyed ? int(count) : 0);
    int arrayIndex = lua_gettop(L_);
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t len = readU32(p + pos);
        const uint8_t* elem = p + pos + 4;
        pos += 4 + size_t(len);
        if (f.kind == FieldKind::String) {
            lua_pushlstring(L_, reinterpret_cast<const char*>(elem), len);
        } else if (!pushStruct(*f.type, elem, len, depth)) {
            return false;
        }
        if (f.map) {
            if (!storeMapPair(f, arrayIndex)) return false;
        } else if (keyed) {
            if (!storeKeyed(f, arrayIndex)) return false;
        } else {
            lua_rawseti(L_, arrayIndex, int(i + 1));
        }
    }
    return true;
}

// *T(k): the element on top goes into the array under its own field k.
bool SprotoDecoder::storeKeyed(const SprotoField& f, int arrayIndex) {
    const SprotoField& key = f.type->fields[size_t(f.keyField)];
    lua_pushlstring(L_, key.name.data(), key.name.size());
    lua_rawget(L_, -2);
    // A nil key would raise a Lua error in lua_rawset(), so an element lacking its key field fails
    // the decode. Of two elements with the same key, the later one wins.
    if (lua_isnil(L_, -1)) return false;
    lua_pushvalue(L_, -2);
    lua_rawset(L_, arrayIndex);
    lua_pop(L_, 1);
    return true;
}

// *T(): the element on top is a key/value pair and is stored as array[key] = value.
bool SprotoDecoder::storeMapPair(const SprotoField& f, int arrayIndex) {
    const SprotoField& key = f.type->fields[0];
    const SprotoField& value = f.type->fields[1];
    lua_pushlstring(L_, key.name.data(), key.name.size());
    lua_rawget(L_, -2);
    if (lua_isnil(L_, -1)) return false;
    lua_pushlstring(L_, value.name.data(), value.name.size());
    // A pair without a value reads nil here, and storing nil leaves no entry under that key.
    lua_rawget(L_, -3);
    lua_rawset(L_, arrayIndex);
    lua_pop(L_, 1);
    return true;
}

}  // namespace city::luamods::sproto
