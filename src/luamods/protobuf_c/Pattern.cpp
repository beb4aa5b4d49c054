/*
 * Compiles a textual field list into slots and supplies the value rules that packing and unpacking
 * share. The text is split into pairs of field name and %-format, each pair is checked against the
 * message type, and a separate index records the order for writing. When packing, a value is first
 * narrowed to its slot's storage kind, then compared with the default, then encoded. The value
 * helpers are static and work on one field at a time, with no pattern state.
 */
#include "luamods/protobuf_c/Pattern.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Numbers.h"
#include "luamods/protobuf_c/WireWriter.h"

namespace city::luamods::pbc {

namespace {

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Format 'a' goes with repeated fields and nothing else does. For a singular field 's' takes
// bytes-like fields and enums, while the numeric formats take whatever is not bytes-like, so an
// enum may be stored either by name or by number.
bool specFits(char spec, const Field& field) {
    if (spec == 'a') return field.repeated();
    if (field.repeated()) return false;
    if (spec == 's') return field.isBytesLike() || field.type == FieldType::Enum;
    return !field.isBytesLike();
}

}  // namespace

std::unique_ptr<Pattern> Pattern::create(const MessageType& type, std::string_view format,
                                         std::string& error) {
    if (!format.empty() && format[0] == '@') format.remove_prefix(1);
    auto words = tokens(format);
    auto pattern = std::make_unique<Pattern>(type);
    if (words.size() % 2 != 0) {
        error = "pattern: field without a format in '" + std::string(format) + "'";
        return nullptr;
    }
    for (size_t i = 0; i < words.size(); i += 2) {
        const Field* field = type.byName(words[i]);
        std::string_view spec = words[i + 1];
        if (!field) {
            error = "pattern: unknown field " + std::string(words[i]) + " in " + type.name();
            return nullptr;
        }
        // The length test comes first because the later ones read spec[0] and spec[1].
        if (spec.size() != 2 || spec[0] != '%' || !std::strchr("dDFfbhcsa", spec[1]) ||
            !specFits(spec[1], *field)) {
            error = "pattern: bad format " + std::string(spec) + " for field " + field->name;
            return nullptr;
        }
        pattern->slots_.push_back({field, spec[1]});
    }
    pattern->writeOrder_.resize(pattern->slots_.size());
    for (uint32_t i = 0; i < pattern->writeOrder_.size(); ++i)
        pattern->writeOrder_[i] = i;
    // Sorts positions, not slots, because values stay positional for the script. Slots with field
    // numbers 3, 1, 2 give the order 1, 2, 0. Being stable, the sort keeps format order when a
    // field is listed twice.
    std::stable_sort(pattern->writeOrder_.begin(), pattern->writeOrder_.end(),
                     [&](uint32_t a, uint32_t b) {
                         return pattern->slots_[a].field->number < pattern->slots_[b].field->number;
                     });
    return pattern;
}

// Sums a fixed size per code: "iR" gives 4 + 16 = 20. One unknown letter makes the whole result 0,
// and so does an empty format, which callers have to tell apart themselves.
size_t Pattern::formatSize(std::string_view codes) {
    size_t size = 0;
    for (char c : codes) {
        if (std::strchr("IRBSMXPDU", c)) {
            size += 16;
            continue;
        }
        switch (c) {
            case 'i':
            case 'b':
                size += 4;
                break;
            case 'r':
            case 'x':
            case 'p':
            case 'd':
            case 'u':
                size += 8;
                break;
            case 's':
            case 'm':
                size += 16;
                break;
            default:
                return 0;
        }
    }
    return size;
}

// Integer formats first truncate a real to int64, then keep only the low bits: 300 stored as 'c'
// becomes 44, and 40000 as 'h' becomes -25536. Formats 's' and 'a' leave the value as it is.
void Pattern::store(char spec, const Field& field, PatternValue& v) {
    auto asInteger = [&] {
        if (v.kind == PatternValue::Real) v.integer = doubleToInt64(v.real);
        v.kind = PatternValue::Integer;
    };
    switch (spec) {
        case 'd':
            asInteger();
            v.integer = static_cast<int32_t>(v.integer);
            break;
        case 'h':
            asInteger();
            v.integer = static_cast<int16_t>(v.integer);
            break;
        case 'c':
            asInteger();
            v.integer = static_cast<int8_t>(v.integer);
            break;
        case 'b':
            asInteger();
            v.integer = v.integer != 0;
            break;
        case 'D':
            asInteger();
            break;
        case 'F':
        case 'f':
            if (v.kind == PatternValue::Integer) v.real = static_cast<double>(v.integer);
            v.kind = PatternValue::Real;
            if (spec == 'f') v.real = static_cast<float>(v.real);
            break;
        default:
            break;
    }
}

// Each mismatch returns false before a tag or value is written, so a rejected value adds nothing
// to the output. An enum given as text is looked up by name, and an unknown name is such a
// mismatch. In a packed run the elements carry no tags because the caller writes one for the whole
// run.
bool Pattern::write(std::string& out, const Field& field, const PatternValue& v, bool packedRun) {
    WireWriter w(out);
    if (v.kind == PatternValue::Bytes) {
        if (field.type == FieldType::Enum) {
            const int32_t* id = field.enumType ? field.enumType->idOf(v.bytes) : nullptr;
            if (!id) return false;
            if (!packedRun) w.tag(field.number, kVarint);
            w.integer(field, *id);
            return true;
        }
        if (!field.isBytesLike()) return false;
        w.tag(field.number, kLengthDelimited);
        w.bytes(v.bytes);
        return true;
    }
    if (field.isBytesLike()) return false;
    if (!packedRun) w.tag(field.number, field.wireType());
    if (v.kind == PatternValue::Real)
        w.real(field, v.real);
    else
        w.integer(field, v.integer);
    return true;
}

// Required, repeated and message fields are never reported as default, so an empty sub-message is
// still written. An enum given by name is also kept, even if it names the default.
bool Pattern::isDefault(const Field& field, const PatternValue& v) {
    if (!field.optional() || field.isMessage()) return false;
    PatternValue d = defaultValue(field);
    switch (v.kind) {
        case PatternValue::Bytes:
            return field.type != FieldType::Enum && v.bytes == d.bytes;
        // When the kinds differ, the comparison is made in the default's kind: 0.5 against an
        // integer default of 0 truncates to 0 and counts as equal.
        case PatternValue::Real:
            return d.kind == PatternValue::Real ? v.real == d.real
                                                : doubleToInt64(v.real) == d.integer;
        case PatternValue::Integer:
            return d.kind == PatternValue::Real ? static_cast<double>(v.integer) == d.real
                                                : v.integer == d.integer;
    }
    return false;
}

PatternValue Pattern::defaultValue(const Field& field) {
    PatternValue v;
    if (field.isBytesLike()) {
        v.kind = PatternValue::Bytes;
        v.bytes = field.defaultBytes;
    } else if (field.isReal()) {
        v.kind = PatternValue::Real;
        v.real = field.defaultReal;
    } else {
        // Going through wire bits gives the default the same width and sign handling as a decoded
        // value; a sint32 default of -1 becomes 1 and then -1 again.
        v.integer = wireToInt64(field, defaultBits(field));
    }
    return v;
}

}  // namespace city::luamods::pbc
