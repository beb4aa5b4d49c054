/*
 * Derives from a field's declared type how it travels on the wire and which code scripts see.
 * settle stores both results in the field, so wireType, baseCode and code read cached values;
 * changing `type` without calling settle leaves them stale.
 */
#include "luamods/protobuf_c/Field.h"

namespace city::luamods::pbc {

namespace {

WireType wireTypeOf(FieldType type) {
    switch (type) {
        case FieldType::Double:
        case FieldType::Fixed64:
        case FieldType::SFixed64:
            return kFixed64;
        case FieldType::Float:
        case FieldType::Fixed32:
        case FieldType::SFixed32:
            return kFixed32;
        case FieldType::String:
        case FieldType::Bytes:
        case FieldType::Message:
            return kLengthDelimited;
        case FieldType::Group:
            return kStartGroup;
        // The remaining integer types, bool and enum are all varints.
        default:
            return kVarint;
    }
}

int codeOf(FieldType type) {
    switch (type) {
        case FieldType::Int32:
        case FieldType::SInt32:
            return kCodeInteger;
        case FieldType::Double:
        case FieldType::Float:
            return kCodeReal;
        case FieldType::Bool:
            return kCodeBool;
        case FieldType::Enum:
            return kCodeEnum;
        case FieldType::String:
            return kCodeString;
        case FieldType::Message:
            return kCodeMessage;
        case FieldType::Fixed64:
        case FieldType::SFixed64:
            return kCodeFixed64;
        case FieldType::Fixed32:
        case FieldType::SFixed32:
            return kCodeFixed32;
        case FieldType::Bytes:
            return kCodeBytes;
        case FieldType::Int64:
        case FieldType::SInt64:
            return kCodeInt64;
        // Both unsigned varint types share a code, so scripts cannot tell their width from it.
        case FieldType::UInt32:
        case FieldType::UInt64:
            return kCodeUInt;
        // Groups get 0, the same code _env_type gives for an unknown field.
        case FieldType::Group:
            break;
    }
    return kCodeNone;
}

}  // namespace

void Field::settle() {
    wire_ = wireTypeOf(type);
    baseCode_ = codeOf(type);
}

}  // namespace city::luamods::pbc
