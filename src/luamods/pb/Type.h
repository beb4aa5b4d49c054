#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace city::luamods::pb {

// Field types keep descriptor.proto's numbering so loading copies them as they are.
enum class FieldType : uint8_t {
    Double = 1,
    Float,
    Int64,
    Uint64,
    Int32,
    Fixed64,
    Fixed32,
    Bool,
    String,
    Group,
    Message,
    Bytes,
    Uint32,
    Enum,
    Sfixed32,
    Sfixed64,
    Sint32,
    Sint64,
};

// Wire types of the encoding.
enum WireType : uint32_t {
    kVarint = 0,
    kFixed64 = 1,
    kBytes = 2,
    kGroupStart = 3,
    kGroupEnd = 4,
    kFixed32 = 5,
};

const char* fieldTypeName(FieldType type);
const char* wireTypeName(uint32_t wireType);

// The wire type a field of `type` is written with (packed runs aside).
inline uint32_t wireTypeOf(FieldType type) {
    switch (type) {
        case FieldType::Double:
        case FieldType::Fixed64:
        case FieldType::Sfixed64:
            return kFixed64;
        case FieldType::Float:
        case FieldType::Fixed32:
        case FieldType::Sfixed32:
            return kFixed32;
        case FieldType::String:
        case FieldType::Bytes:
        case FieldType::Message:
            return kBytes;
        case FieldType::Group:
            return kGroupStart;
        default:
            return kVarint;
    }
}

// A name also held as a Lua string: `slot` indexes the module's name table and
// `lua` is that interned string's bytes, so a key from a script can be matched
// by pointer.
struct InternedName {
    int slot = 0;
    const char* lua = nullptr;
};

class Type;

struct Field {
    std::string name;
    InternedName lua;
    uint32_t number = 0;
    FieldType type = FieldType::Int32;
    bool typeGiven = true;
    bool repeated = false;
    bool packed = false;
    bool hasDefault = false;
    std::string defaultValue;
    Type* subtype = nullptr;
    Type* ownerType = nullptr;
    int oneofIndex = -1;
    int index = 0;  // position in the owner's field list

    bool isMessage() const { return type == FieldType::Message || type == FieldType::Group; }
    bool isMap() const;
    const Type* owner() const { return ownerType; }
    bool isScalar() const {
        return !isMessage() && type != FieldType::String && type != FieldType::Bytes;
    }
};

struct EnumValue {
    std::string name;
    InternedName lua;
    int32_t number = 0;
};

enum class TypeKind { Message, Enum, Map };

// One message or enum of the type database. Objects stay at their address until
// the whole database is freed, so running encodes and decodes never dangle.
class Type {
public:
    std::string name;  // ".pkg.Msg"
    std::string basename;
    bool isEnum = false;
    bool isMapEntry = false;
    bool proto3 = false;
    bool live = true;
    bool hasHook = false;  // the module's hook tables hold the functions
    bool hasEncodeHook = false;
    bool customDefaults = false;  // defaults(t, tbl) gave its defaults table
    std::vector<Field*> fields;   // ascending numbers
    std::vector<InternedName> oneofs;
    std::vector<EnumValue> values;

    TypeKind kind() const;
    const Field* fieldByNumber(uint32_t number) const;
    const Field* fieldByLuaName(const char* lua) const;
    const Field* fieldByName(std::string_view name) const;
    const EnumValue* valueByName(std::string_view name) const;
    // By the interned Lua string of the name (see InternedName).
    const EnumValue* valueByLuaName(const char* lua) const;
    const EnumValue* valueByNumber(int32_t number) const;

    // Adds or replaces the field with the same number; drops an older field of the same name.
    void putField(Field* field);
    bool removeField(const Field* field);
    void putValue(const EnumValue& value);
    void clearContents();

private:
    void reindex();

    std::vector<Field*> byNumber_;  // dense for small numbers
    std::unordered_map<uint32_t, Field*> sparse_;
    std::unordered_map<const char*, Field*> byLuaName_;
    std::unordered_map<std::string, size_t> valueByName_;
    std::unordered_map<const char*, size_t> valueByLuaName_;
    std::unordered_map<int32_t, size_t> valueByNumber_;
};

inline bool Field::isMap() const {
    return repeated && subtype != nullptr && subtype->isMapEntry;
}

}  // namespace city::luamods::pb
