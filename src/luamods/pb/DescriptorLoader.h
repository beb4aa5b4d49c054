#pragma once
#include <string>

#include "luamods/pb/TypeDatabase.h"

namespace google::protobuf {
class DescriptorProto;
class EnumDescriptorProto;
class FieldDescriptorProto;
class FileDescriptorProto;
}  // namespace google::protobuf

namespace city::luamods::pb {

// Merges serialized FileDescriptorSets into a TypeDatabase. Only names, fields,
// nested types, enums, extensions, oneofs, map entries, packing, defaults,
// packages and syntax matter; the rest of a descriptor is ignored.
class DescriptorLoader {
public:
    explicit DescriptorLoader(TypeDatabase& db) : db_(db) {}

    // On failure nothing is loaded and `stopOffset` is the 0-based offset where
    // the bytes stopped making sense.
    bool load(const char* data, size_t size, size_t& stopOffset);

private:
    void loadFile(const google::protobuf::FileDescriptorProto& file);
    void loadMessage(const google::protobuf::DescriptorProto& message, const std::string& scope);
    void loadEnum(const google::protobuf::EnumDescriptorProto& enumType, const std::string& scope);
    void loadExtension(const google::protobuf::FieldDescriptorProto& proto);
    Field* makeField(const google::protobuf::FieldDescriptorProto& proto);
    void resolveUntypedFields();

    TypeDatabase& db_;
    bool proto3_ = false;
};

}  // namespace city::luamods::pb
