/*
 * Parses a serialized FileDescriptorSet with libprotobuf and copies what the codec needs into the
 * TypeDatabase. Each file sets the proto3 flag, then its messages, enums and extensions are walked
 * recursively under a dotted scope name. References to other types are stored as pointers obtained
 * by name, so a type may be used before its own declaration is reached. Fields whose kind is still
 * open are settled in a last pass over the database, after all files are in.
 */
#include "luamods/pb/DescriptorLoader.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include <climits>

#include "luamods/pb/LoadErrorLocator.h"

namespace city::luamods::pb {

namespace gp = google::protobuf;

namespace {

// Full names start with a dot: package "a.b" gives scope ".a.b", message M becomes ".a.b.M" and a
// type N inside it ".a.b.M.N". With no package the scope is empty and the name is ".M".
std::string scoped(const std::string& scope, const std::string& name) {
    return scope + "." + name;
}

bool packableByDefault(FieldType type) {
    switch (type) {
        case FieldType::String:
        case FieldType::Bytes:
        case FieldType::Message:
        case FieldType::Group:
            return false;
        default:
            return true;
    }
}

}  // namespace

bool DescriptorLoader::load(const char* data, size_t size, size_t& stopOffset) {
    gp::FileDescriptorSet set;
    bool parsed = false;
    {
        // Names are not required to be UTF-8 here; keep libprotobuf from logging about it.
        gp::LogSilencer quiet;
        // The size is tested first because the parser takes an int; larger input counts as a parse
        // failure. The partial parse accepts descriptors that lack required fields.
        parsed = size <= INT_MAX && set.ParsePartialFromArray(data, static_cast<int>(size));
    }
    if (!parsed) {
        stopOffset = LoadErrorLocator::locate(data, size);
        return false;
    }
    for (const auto& file : set.file())
        loadFile(file);
    resolveUntypedFields();
    return true;
}

void DescriptorLoader::loadFile(const gp::FileDescriptorProto& file) {
    // Later steps read this member for packing and presence rules, so it must be set before any
    // type of the file is loaded.
    proto3_ = file.syntax() == "proto3";
    std::string scope = file.package().empty() ? std::string() : "." + file.package();
    for (const auto& message : file.message_type())
        loadMessage(message, scope);
    for (const auto& enumType : file.enum_type())
        loadEnum(enumType, scope);
    for (const auto& extension : file.extension())
        loadExtension(extension);
}

void DescriptorLoader::loadMessage(const gp::DescriptorProto& message, const std::string& scope) {
    std::string name = scoped(scope, message.name());
    // Defined before its fields are made, so a field may refer to its own message.
    Type* type = db_.define(name);
    type->isEnum = false;
    type->proto3 = proto3_;
    if (message.options().has_map_entry()) type->isMapEntry = message.options().map_entry();
    if (message.oneof_decl_size() > 0) {
        type->oneofs.clear();
        for (const auto& oneof : message.oneof_decl())
            type->oneofs.push_back(db_.intern(oneof.name()));
    }
    for (const auto& proto : message.field()) {
        Field* field = makeField(proto);
        if (proto.has_oneof_index()) field->oneofIndex = proto.oneof_index();
        type->putField(field);
    }
    // Map entry types are nested messages too, so they are loaded here, after the field that
    // points to them.
    for (const auto& nested : message.nested_type())
        loadMessage(nested, name);
    for (const auto& enumType : message.enum_type())
        loadEnum(enumType, name);
    for (const auto& extension : message.extension())
        loadExtension(extension);
}

void DescriptorLoader::loadEnum(const gp::EnumDescriptorProto& enumType, const std::string& scope) {
    Type* type = db_.define(scoped(scope, enumType.name()));
    type->isEnum = true;
    type->proto3 = proto3_;
    for (const auto& value : enumType.value())
        type->putValue(EnumValue{value.name(), db_.intern(value.name()), value.number()});
}

void DescriptorLoader::loadExtension(const gp::FieldDescriptorProto& proto) {
    // Extensions become plain fields of the extendee under their short name.
    Type* extendee = db_.ensure(TypeDatabase::fullName(proto.extendee()));
    extendee->putField(makeField(proto));
}

Field* DescriptorLoader::makeField(const gp::FieldDescriptorProto& proto) {
    Field* field = db_.newField();
    field->name = proto.name();
    field->lua = db_.intern(proto.name());
    field->number = static_cast<uint32_t>(proto.number());
    field->typeGiven = proto.has_type();
    // With no type given, Message is a placeholder that resolveUntypedFields replaces once the
    // named type is known.
    field->type = proto.has_type() ? static_cast<FieldType>(proto.type()) : FieldType::Message;
    field->repeated = proto.label() == gp::FieldDescriptorProto::LABEL_REPEATED;
    if (proto.has_type_name())
        field->subtype = db_.ensure(TypeDatabase::fullName(proto.type_name()));
    // Without a type name there is no subtype to consult, so an enum is handled as its number and
    // a message as raw bytes. Other code can then use the subtype of an enum field without a null
    // test. This must come before the packing choice, which depends on the final type.
    if (field->subtype == nullptr && field->type == FieldType::Enum) field->type = FieldType::Int32;
    if (field->subtype == nullptr && field->isMessage()) field->type = FieldType::Bytes;
    field->hasDefault = proto.has_default_value();
    field->defaultValue = proto.default_value();
    // An explicit packed option wins over the syntax default: a proto3 repeated int32 is packed
    // unless it says packed = false, a proto2 one only if it says true.
    if (proto.options().has_packed())
        field->packed =
            field->repeated && proto.options().packed() && packableByDefault(field->type);
    else
        field->packed = field->repeated && proto3_ && packableByDefault(field->type);
    return field;
}

void DescriptorLoader::resolveUntypedFields() {
    // A field given only a type name is a message or an enum, whichever that name is.
    for (const auto& [name, type] : db_.types()) {
        for (Field* field : type->fields) {
            if (field->typeGiven || field->subtype == nullptr) continue;
            field->type = field->subtype->isEnum ? FieldType::Enum : FieldType::Message;
            const Type* owner = field->owner();
            // Packing was worked out while the type was still the Message placeholder, which is
            // not packable, so it is computed again for enums.
            field->packed =
                field->repeated && field->subtype->isEnum && owner != nullptr && owner->proto3;
        }
    }
}

}  // namespace city::luamods::pb
