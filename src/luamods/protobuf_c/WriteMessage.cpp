/*
 * Encodes one protobuf message from typed field writes. A write lands in one of three stores:
 * tagged bytes in plain_, an untagged run per packed field, or a child message; serialize() joins
 * them through the recursive appendTo(). Optional fields equal to their default are dropped at
 * write time. Field pointers are kept until output, so the Field objects must outlive the message.
 */
#include "luamods/protobuf_c/WriteMessage.h"

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Numbers.h"
#include "luamods/protobuf_c/WireWriter.h"

namespace city::luamods::pbc {

namespace {

bool integerIsDefault(const Field& field, int64_t value) {
    // Compares at the width of the field: for Int32 a value of 4294967295 casts to -1 and matches
    // a default of -1.
    switch (field.type) {
        case FieldType::Int32:
        case FieldType::SInt32:
        case FieldType::SFixed32:
        case FieldType::Enum:
            return static_cast<int32_t>(value) == static_cast<int32_t>(field.defaultInt);
        case FieldType::UInt32:
        case FieldType::Fixed32:
            return static_cast<uint32_t>(value) == static_cast<uint32_t>(field.defaultInt);
        case FieldType::Bool:
            return (value != 0) == (field.defaultInt != 0);
        case FieldType::Double:
        case FieldType::Float:
            return static_cast<double>(value) == field.defaultReal;
        default:
            return value == field.defaultInt;
    }
}

}  // namespace

std::string& WriteMessage::packedRun(const Field& field) {
    // Runs are matched by Field address. The returned reference holds only until another field's
    // run is appended, which can move the vector.
    for (auto& [f, run] : packed_)
        if (f == &field) return run;
    packed_.emplace_back(&field, std::string());
    return packed_.back().second;
}

void WriteMessage::integer(const Field& field, int64_t value) {
    if (field.isBytesLike()) return;
    if (field.optional() && integerIsDefault(field, value)) return;
    if (field.packed) {
        WireWriter(packedRun(field)).integer(field, value);
        return;
    }
    WireWriter w(plain_);
    w.tag(field.number, field.wireType());
    w.integer(field, value);
}

void WriteMessage::real(const Field& field, double value) {
    if (field.isBytesLike()) return;
    if (field.optional()) {
        bool isDefault = field.isReal() ? value == field.defaultReal
                                        : integerIsDefault(field, doubleToInt64(value));
        if (isDefault) return;
    }
    if (field.packed) {
        WireWriter(packedRun(field)).real(field, value);
        return;
    }
    WireWriter w(plain_);
    w.tag(field.number, field.wireType());
    w.real(field, value);
}

bool WriteMessage::string(const Field& field, std::string_view value) {
    if (field.type == FieldType::Enum) {
        const int32_t* id = field.enumType ? field.enumType->idOf(value) : nullptr;
        if (!id) return false;
        // Going through integer() gives the enum id the same default check and packing; the result
        // is true even when a default was omitted.
        integer(field, *id);
        return true;
    }
    if (field.type != FieldType::String && field.type != FieldType::Bytes) return false;
    if (field.optional() && value == field.defaultBytes) return true;
    WireWriter w(plain_);
    w.tag(field.number, kLengthDelimited);
    w.bytes(value);
    return true;
}

WriteMessage* WriteMessage::message(const Field& field) {
    if (!field.isMessage() || !field.message) return nullptr;
    // Each call adds another child, so two calls for one field emit two sub-messages. The
    // unique_ptr keeps the returned pointer valid when children_ reallocates.
    children_.emplace_back(&field, std::make_unique<WriteMessage>(*field.message));
    return children_.back().second.get();
}

const std::string& WriteMessage::serialize() {
    output_.clear();
    appendTo(output_);
    return output_;
}

void WriteMessage::appendTo(std::string& out) const {
    out += plain_;
    WireWriter w(out);
    for (const auto& [field, run] : packed_) {
        w.tag(field->number, kLengthDelimited);
        w.bytes(run);
    }
    std::string sub;
    // A child's length precedes its bytes, so it is encoded into sub first; an empty child still
    // emits a tag and length 0.
    for (const auto& [field, child] : children_) {
        sub.clear();
        child->appendTo(sub);
        w.tag(field->number, kLengthDelimited);
        w.bytes(sub);
    }
}

}  // namespace city::luamods::pbc
