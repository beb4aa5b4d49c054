/*
 * Writes a Lua table as sproto bytes into out_, driven by the fields of a SprotoType.
 * encodeFields() lays out a header and a data area; each field value is pushed on the Lua stack,
 * and encodeValue() either packs it into its header entry or appends a data item, recursing for
 * nested structs. Helpers read the value from the top of the stack, and encodeFields() or the
 * array loops pop it. An append can move the buffer, so positions are kept as offsets and turned
 * into pointers afterwards. typeError(), fail() and tooLarge() set error_ and return false, which
 * ends the encode.
 */
#include "luamods/sproto/SprotoEncoder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "luamods/sproto/ArrayCursor.h"
#include "luamods/sproto/WireBytes.h"

namespace city::luamods::sproto {

namespace {

bool fitsInt32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Decimal integer text parsed exactly, so a string carries all 64 bits that a double cannot.
bool parseExactInteger(const char* s, size_t len, int64_t& value) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters; longer text is left to
    // the double path in toInteger().
    if (len == 0 || len > 20) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == len) return false;
    for (size_t k = i; k < len; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
    }
    // strtoll() reports overflow through errno and does not clear it on success, hence the reset.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || end != s + len) return false;
    value = v;
    return true;
}

}  // namespace

bool SprotoEncoder::encode(const SprotoType& type, int tableIndex) {
    if (!encodeStruct(type, tableIndex, 0)) return false;
    // Checked at the end because headers are first reserved at full size and shrink afterwards.
    return out_.size() <= kMaxEncodedSize || tooLarge();
}

bool SprotoEncoder::encodeStruct(const SprotoType& type, int tableIndex, int depth) {
    return encodeFields(type, depth, [&](const SprotoField& f) {
        // tableIndex must be absolute, as the key is pushed before the lookup. lua_gettable()
        // honours __index, so script code can run here.
        lua_pushlstring(L_, f.name.data(), f.name.size());
        lua_gettable(L_, tableIndex);
    });
}

bool SprotoEncoder::encodePair(const SprotoType& type, int keyIndex, int valueIndex, int depth) {
    // A map entry has no table of its own: the type's first field takes the key from the stack,
    // any other field the value.
    const SprotoField* keyField = &type.fields[0];
    return encodeFields(type, depth, [&](const SprotoField& f) {
        lua_pushvalue(L_, &f == keyField ? keyIndex : valueIndex);
    });
}

// Reserves the largest header the type can need (a skip before every field), writes the data
// items behind it, then slides them down onto the entries actually used.
template <class PushField>
bool SprotoEncoder::encodeFields(const SprotoType& type, int depth, PushField pushField) {
    if (depth >= kMaxDepth) return fail("The table is too deep");
    if (!lua_checkstack(L_, kStackPerLevel)) return fail("The table is too deep");
    // Each field can need a skip entry and its own entry, 2 bytes each, after the 2-byte count:
    // three fields reserve 2 + 12 bytes.
    size_t maxEntries = 2 * type.fields.size();
    size_t base;
    if (!out_.append(2 + 2 * maxEntries, base)) return tooLarge();
    size_t dataStart = out_.size();
    size_t entries = 0;
    int lastTag = -1;
    for (const SprotoField& f : type.fields) {
        pushField(f);
        // A nil field is left out; its tag becomes part of the gap before the next field present.
        if (lua_isnil(L_, -1)) {
            lua_pop(L_, 1);
            continue;
        }
        uint16_t entry = 0;
        if (!encodeValue(Site{type, f, 0}, depth, entry)) return false;
        lua_pop(L_, 1);
        // Fields must come in rising tag order. A gap of g tags is written as the odd number 2g -
        // 1, while value entries are even: from tag 0 to tag 4 three tags are missing, so the skip
        // entry is 5.
        if (f.tag > lastTag + 1) {
            writeU16(out_.at(base + 2 + 2 * entries++), uint16_t(2 * (f.tag - lastTag - 1) - 1));
        }
        writeU16(out_.at(base + 2 + 2 * entries++), entry);
        lastTag = f.tag;
    }
    writeU16(out_.at(base), uint16_t(entries));
    // With base 0, three fields and two entries used, the data moves from offset 14 down to 6 and
    // the buffer shrinks by 8. The ranges can overlap, hence memmove().
    size_t headerEnd = base + 2 + 2 * entries;
    if (headerEnd != dataStart) {
        std::memmove(out_.at(headerEnd), out_.at(dataStart), out_.size() - dataStart);
        out_.shrink(dataStart - headerEnd);
    }
    return true;
}

bool SprotoEncoder::encodeValue(const Site& site, int depth, uint16_t& entry) {
    const SprotoField& f = site.field;
    entry = 0;
    if (f.array) return encodeArray(site, depth);
    switch (f.kind) {
        case FieldKind::Integer: {
            int64_t v;
            if (!integerValue(site, v)) return false;
            if (v >= 0 && v <= kMaxInlineValue) {
                // Entry 0 means that the value is a data item, so v is shifted by one: 0 gives 2
                // and 5 gives 12.
                entry = uint16_t((v + 1) * 2);
                return true;
            }
            return writeIntegerItem(v);
        }
        case FieldKind::Boolean:
            if (!lua_isboolean(L_, -1)) return typeError(site, "a boolean");
            entry = lua_toboolean(L_, -1) ? 4 : 2;
            return true;
        case FieldKind::Double:
        case FieldKind::String:
        case FieldKind::Struct:
            return encodeElement(site, depth);
    }
    return false;
}

// Values that are data items on their own and elements of item arrays alike.
bool SprotoEncoder::encodeElement(const Site& site, int depth) {
    switch (site.field.kind) {
        case FieldKind::Double: {
            if (!lua_isnumber(L_, -1)) return typeError(site, "a number");
            double d = lua_tonumber(L_, -1);
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            uint8_t bytes[8];
            writeU64(bytes, bits);
            return writeItem(bytes, sizeof bytes);
        }
        case FieldKind::String: {
            // A number is refused here, although lua_tolstring() would accept it by converting the
            // stack value in place.
            if (lua_type(L_, -1) != LUA_TSTRING) return typeError(site, "a string");
            size_t len;
            const char* s = lua_tolstring(L_, -1, &len);
            // The string stays on the Lua stack while writeItem() copies it, so growing the buffer
            // cannot get it collected.
            return writeItem(s, len);
        }
        case FieldKind::Struct:
            return encodeNestedStruct(site, depth);
        default:
            return false;
    }
}

bool SprotoEncoder::encodeNestedStruct(const Site& site, int depth) {
    if (!lua_istable(L_, -1)) return typeError(site, "a table");
    size_t lengthAt;
    // The length is filled in by endItem(), once the nested bytes are written and their header has
    // been compacted.
    if (!beginItem(lengthAt)) return false;
    if (!encodeStruct(*site.field.type, lua_gettop(L_), depth + 1)) return false;
    endItem(lengthAt);
    return true;
}

bool SprotoEncoder::encodeArray(const Site& site, int depth) {
    const SprotoField& f = site.field;
    ArrayCursor cursor(L_);
    if (!cursor.open(-1, f.keyField >= 0 || f.map)) return typeError(site, "a table");
    size_t lengthAt;
    if (!beginItem(lengthAt)) return false;
    bool ok;
    switch (f.kind) {
        case FieldKind::Integer:
            ok = encodeIntegerArray(site, cursor);
            break;
        case FieldKind::Double:
            ok = encodeDoubleArray(site, cursor);
            break;
        case FieldKind::Boolean:
            ok = encodeBooleanArray(site, cursor);
            break;
        default:
            ok = encodeItemArray(site, cursor, depth);
            break;
    }
    if (!ok) return false;
    // Drops any iterator state, so the array itself is back on top for encodeFields() to pop.
    cursor.close();
    endItem(lengthAt);
    return true;
}

// Elements start 4 bytes wide; the first one that needs 8 widens all written so far.
bool SprotoEncoder::encodeIntegerArray(const Site& site, ArrayCursor& cursor) {
    size_t widthAt;
    if (!out_.append(1, widthAt)) return tooLarge();
    size_t width = 4;
    size_t count = 0;
    while (cursor.next()) {
        int64_t v;
        if (!integerValue(Site{site.owner, site.field, cursor.position()}, v)) return false;
        cursor.pop();
        if (width == 4 && !fitsInt32(v)) {
            size_t extra;
            if (!out_.append(4 * count, extra)) return tooLarge();
            uint8_t* base = out_.at(widthAt + 1);
            // Runs backwards so that a wide write does not cover narrow elements still to be read:
            // for two elements, bytes 4-7 move to 8-15 before bytes 0-3 spread over 0-7. Going
            // through int32_t keeps the sign.
            for (size_t k = count; k-- > 0;) {
                int32_t narrow = int32_t(readU32(base + 4 * k));
                writeU64(base + 8 * k, uint64_t(int64_t(narrow)));
            }
            width = 8;
        }
        size_t at;
        if (!out_.append(width, at)) return tooLarge();
        if (width == 4) {
            writeU32(out_.at(at), uint32_t(v));
        } else {
            writeU64(out_.at(at), uint64_t(v));
        }
        ++count;
    }
    // An empty array drops its width byte, leaving an item of length 0.
    if (count == 0) {
        out_.truncate(widthAt);
    } else {
        *out_.at(widthAt) = uint8_t(width);
    }
    return true;
}

bool SprotoEncoder::encodeDoubleArray(const Site& site, ArrayCursor& cursor) {
    size_t widthAt;
    if (!out_.append(1, widthAt)) return tooLarge();
    *out_.at(widthAt) = 8;
    size_t count = 0;
    while (cursor.next()) {
        if (!lua_isnumber(L_, -1)) {
            return typeError(Site{site.owner, site.field, cursor.position()}, "a number");
        }
        double d = lua_tonumber(L_, -1);
        cursor.pop();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        size_t at;
        if (!out_.append(8, at)) return tooLarge();
        writeU64(out_.at(at), bits);
        ++count;
    }
    if (count == 0) out_.truncate(widthAt);
    return true;
}

bool SprotoEncoder::encodeBooleanArray(const Site& site, ArrayCursor& cursor) {
    while (cursor.next()) {
        if (!lua_isboolean(L_, -1)) {
            return typeError(Site{site.owner, site.field, cursor.position()}, "a boolean");
        }
        size_t at;
        if (!out_.append(1, at)) return tooLarge();
        *out_.at(at) = lua_toboolean(L_, -1) ? 1 : 0;
        cursor.pop();
    }
    return true;
}

bool SprotoEncoder::encodeItemArray(const Site& site, ArrayCursor& cursor, int depth) {
    const SprotoField& f = site.field;
    while (cursor.next()) {
        Site element{site.owner, f, cursor.position()};
        if (f.map) {
            size_t lengthAt;
            if (!beginItem(lengthAt)) return false;
            // cursor.next() left the key just below the value, since map arrays are opened as
            // keyed.
            int top = lua_gettop(L_);
            if (!encodePair(*f.type, top - 1, top, depth + 1)) return false;
            endItem(lengthAt);
        } else if (!encodeElement(element, depth)) {
            return false;
        }
        cursor.pop();
    }
    return true;
}

bool SprotoEncoder::integerValue(const Site& site, int64_t& value) {
    const SprotoField& f = site.field;
    IntResult r;
    if (f.decimals > 0) {
        r = lua_isnumber(L_, -1) ? IntResult::Ok : IntResult::NotNumber;
        if (r == IntResult::Ok) {
            // With a scale of 100, 1.25 is stored as 125; rounding absorbs products that land just
            // beside an integer.
            double scaled = std::round(lua_tonumber(L_, -1) * f.scale);
            // The upper bound is strict because 2^63 is an exact double but does not fit int64_t;
            // NaN fails both comparisons.
            r = scaled >= -0x1p63 && scaled < 0x1p63 ? IntResult::Ok : IntResult::OutOfRange;
            if (r == IntResult::Ok) value = int64_t(scaled);
        }
    } else {
        r = toInteger(-1, value);
    }
    if (r == IntResult::NotNumber) return typeError(site, "an integer");
    if (r == IntResult::OutOfRange) return typeError(site, "a 64-bit integer");
    return true;
}

SprotoEncoder::IntResult SprotoEncoder::toInteger(int index, int64_t& value) {
    int t = lua_type(L_, index);
    if (t == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L_, index, &len);
        // Text such as 9007199254740993 keeps its last digit here, where a double would give
        // 9007199254740992. Other numeric text, such as 1e3, falls through to the double path and
        // gives 1000.
        if (parseExactInteger(s, len, value)) return IntResult::Ok;
    } else if (t != LUA_TNUMBER) {
        return IntResult::NotNumber;
    }
    if (!lua_isnumber(L_, index)) return IntResult::NotNumber;
    double d = lua_tonumber(L_, index);
    // NaN fails both comparisons; fractions truncate toward zero.
    if (!(d >= -0x1p63 && d < 0x1p63)) return IntResult::OutOfRange;
    value = int64_t(d);
    return IntResult::Ok;
}

bool SprotoEncoder::writeIntegerItem(int64_t value) {
    uint8_t bytes[8];
    // 2147483647 still takes 4 bytes and 2147483648 takes 8; the decoder tells the two apart by
    // item size.
    if (fitsInt32(value)) {
        writeU32(bytes, uint32_t(value));
        return writeItem(bytes, 4);
    }
    writeU64(bytes, uint64_t(value));
    return writeItem(bytes, 8);
}

bool SprotoEncoder::writeItem(const void* bytes, size_t size) {
    if (size > kMaxEncodedSize) return tooLarge();
    size_t at;
    if (!out_.append(4 + size, at)) return tooLarge();
    writeU32(out_.at(at), uint32_t(size));
    if (size) std::memcpy(out_.at(at + 4), bytes, size);
    return true;
}

bool SprotoEncoder::beginItem(size_t& lengthAt) {
    return out_.append(4, lengthAt) || tooLarge();
}

void SprotoEncoder::endItem(size_t lengthAt) {
    // The 4 length bytes do not count themselves: an item begun at offset 10, with the buffer now
    // at 22, holds 8 bytes.
    writeU32(out_.at(lengthAt), uint32_t(out_.size() - lengthAt - 4));
}

bool SprotoEncoder::typeError(const Site& site, const char* expected) {
    // The type name is read from the stack top, so callers must report before popping the value.
    // Position 0 means no index; position 3 puts [3] after the field name.
    char index[24] = "";
    if (site.position > 0) std::snprintf(index, sizeof index, "[%d]", site.position);
    std::snprintf(error_, sizeof error_, "%s.%s%s is not %s (Is a %s)", site.owner.name.c_str(),
                  site.field.name.c_str(), index, expected, luaL_typename(L_, -1));
    return false;
}

bool SprotoEncoder::fail(const char* message) {
    std::snprintf(error_, sizeof error_, "%s", message);
    return false;
}

bool SprotoEncoder::tooLarge() {
    std::snprintf(error_, sizeof error_, "object is too large (>%zu)", kMaxEncodedSize);
    return false;
}

}  // namespace city::luamods::sproto
