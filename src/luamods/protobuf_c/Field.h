#pragma once

#include <cstdint>
#include <string>

namespace city::luamods::pbc {

class MessageType;
class EnumType;

// Declared types, numbered as in descriptor.proto so loading needs no table.
enum class FieldType : uint8_t {
    Double = 1,
    Float = 2,
    Int64 = 3,
    UInt64 = 4,
    Int32 = 5,
    Fixed64 = 6,
    Fixed32 = 7,
    Bool = 8,
    String = 9,
    Group = 10,
    Message = 11,
    Bytes = 12,
    UInt32 = 13,
    Enum = 14,
    SFixed32 = 15,
    SFixed64 = 16,
    SInt32 = 17,
    SInt64 = 18,
};

enum class Label : uint8_t { Optional = 1, Required = 2, Repeated = 3 };

// Wire types of the protobuf encoding.
enum WireType : uint8_t {
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5,
};

// Type codes scripts see through _env_type.
enum TypeCode : int {
    kCodeNone = 0,
    kCodeInteger = 1,
    kCodeReal = 2,
    kCodeBool = 3,
    kCodeEnum = 4,
    kCodeString = 5,
    kCodeMessage = 6,
    kCodeFixed64 = 7,
    kCodeFixed32 = 8,
    kCodeBytes = 9,
    kCodeInt64 = 10,
    kCodeUInt = 11,
    kCodeRepeated = 128,
};

struct Field {
    std::string name;
    int32_t number = 0;
    uint32_t index = 0;  // position in the owning message's field list
    FieldType type = FieldType::Int32;
    Label label = Label::Optional;
    bool packed = false;
    std::string typeName;  // message or enum type, without leading dot
    std::string defaultText;
    bool hasDefaultText = false;

    const MessageType* message = nullptr;
    const EnumType* enumType = nullptr;

    // Default value in the form the wire reader produces: integers (and enum
    // ids and bools) in defaultInt, floats in defaultReal, text in defaultBytes.
    int64_t defaultInt = 0;
    double defaultReal = 0;
    std::string defaultBytes;

    bool repeated() const { return label == Label::Repeated; }
    bool optional() const { return label == Label::Optional; }
    bool isMessage() const { return type == FieldType::Message; }
    bool isBytesLike() const {
        return type == FieldType::String || type == FieldType::Bytes || type == FieldType::Message;
    }
    bool isReal() const { return type == FieldType::Double || type == FieldType::Float; }
    WireType wireType() const { return wire_; }
    int baseCode() const { return baseCode_; }
    int code() const { return baseCode_ | (repeated() ? kCodeRepeated : 0); }
    // Caches wire type and code; called whenever `type` is set or changes.
    void settle();

private:
    WireType wire_ = kVarint;
    int baseCode_ = kCodeNone;
};

}  // namespace city::luamods::pbc
