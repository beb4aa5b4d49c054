/*
 * Holds what one message or enum type knows about its fields and values, and finds them by number,
 * by name or by interned Lua string. The sorted `fields` list is the source for the field lookups:
 * putField and removeField change it and then call reindex, which rebuilds the lookup tables from
 * scratch. Enum values work differently: putValue updates their maps step by step, and each map
 * stores a position in `values`. A field or value lookup that finds nothing gives nullptr.
 */
#include "luamods/pb/Type.h"

#include <algorithm>
#include <iterator>

namespace city::luamods::pb {

namespace {
// Caps the direct table at 256 slots; a field numbered 256 or higher costs one hash entry instead
// of a huge, mostly empty table.
constexpr uint32_t kDenseLimit = 256;
}

const char* fieldTypeName(FieldType type) {
    static const char* const names[] = {
        "?",       "double",   "float",    "int64",  "uint64",  "int32", "fixed64",
        "fixed32", "bool",     "string",   "group",  "message", "bytes", "uint32",
        "enum",    "sfixed32", "sfixed64", "sint32", "sint64",
    };
    auto index = static_cast<size_t>(type);
    // The enum value is the index, so Int32 (5) gives "int32"; slot 0 is a filler because the
    // types start at 1.
    return index < std::size(names) ? names[index] : "?";
}

const char* wireTypeName(uint32_t wireType) {
    static const char* const names[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
    return wireType < std::size(names) ? names[wireType] : "<unknown>";
}

TypeKind Type::kind() const {
    if (isEnum) return TypeKind::Enum;
    return isMapEntry ? TypeKind::Map : TypeKind::Message;
}

const Field* Type::fieldByNumber(uint32_t number) const {
    // With fields 1 and 5 the table has six slots: 3 hits an empty slot and gives nullptr, while 9
    // falls through to the map.
    if (number < byNumber_.size()) return byNumber_[number];
    auto it = sparse_.find(number);
    return it == sparse_.end() ? nullptr : it->second;
}

const Field* Type::fieldByLuaName(const char* lua) const {
    // Few fields: a scan over pointers beats hashing.
    if (fields.size() <= 12) {
        // This compares addresses, so `lua` has to be the interned pointer; equal text at another
        // address does not match.
        for (const Field* f : fields)
            if (f->lua.lua == lua) return f;
        return nullptr;
    }
    auto it = byLuaName_.find(lua);
    return it == byLuaName_.end() ? nullptr : it->second;
}

const Field* Type::fieldByName(std::string_view name) const {
    for (const Field* f : fields)
        if (f->name == name) return f;
    return nullptr;
}

const EnumValue* Type::valueByName(std::string_view name) const {
    auto it = valueByName_.find(std::string(name));
    return it == valueByName_.end() ? nullptr : &values[it->second];
}

const EnumValue* Type::valueByLuaName(const char* lua) const {
    auto it = valueByLuaName_.find(lua);
    return it == valueByLuaName_.end() ? nullptr : &values[it->second];
}

const EnumValue* Type::valueByNumber(int32_t number) const {
    auto it = valueByNumber_.find(number);
    return it == valueByNumber_.end() ? nullptr : &values[it->second];
}

void Type::putField(Field* field) {
    field->ownerType = this;
    // This can drop two fields: with id = 1 and name = 2, putting name = 1 removes both. The
    // objects themselves are not freed here.
    std::erase_if(fields, [&](const Field* f) {
        return f->number == field->number || f->name == field->name;
    });
    fields.insert(
        std::upper_bound(fields.begin(), fields.end(), field,
                         [](const Field* a, const Field* b) { return a->number < b->number; }),
        field);
    reindex();
}

bool Type::removeField(const Field* field) {
    auto it = std::find(fields.begin(), fields.end(), field);
    if (it == fields.end()) return false;
    fields.erase(it);
    reindex();
    return true;
}

void Type::putValue(const EnumValue& value) {
    auto it = valueByName_.find(value.name);
    if (it != valueByName_.end()) {
        EnumValue& old = values[it->second];
        if (valueByNumber_[old.number] == it->second) valueByNumber_.erase(old.number);
        // The old key is needed here, so it is unlinked before the assignment below overwrites it.
        valueByLuaName_.erase(old.lua.lua);
        old = value;
        valueByNumber_.emplace(value.number, it->second);
        valueByLuaName_[value.lua.lua] = it->second;
        return;
    }
    values.push_back(value);
    valueByName_.emplace(value.name, values.size() - 1);
    valueByLuaName_.emplace(value.lua.lua, values.size() - 1);
    // With aliases the first name declared for a number is the one decoded.
    valueByNumber_.emplace(value.number, values.size() - 1);
}

void Type::clearContents() {
    fields.clear();
    oneofs.clear();
    values.clear();
    valueByName_.clear();
    valueByLuaName_.clear();
    valueByNumber_.clear();
    reindex();
}

void Type::reindex() {
    byNumber_.clear();
    sparse_.clear();
    byLuaName_.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        Field* f = fields[i];
        // Positions shift when a field is inserted or removed, so each one is renumbered.
        f->index = static_cast<int>(i);
        if (f->number < kDenseLimit) {
            if (byNumber_.size() <= f->number) byNumber_.resize(f->number + 1, nullptr);
            byNumber_[f->number] = f;
        } else {
            sparse_[f->number] = f;
        }
        byLuaName_[f->lua.lua] = f;
    }
}

}  // namespace city::luamods::pb
