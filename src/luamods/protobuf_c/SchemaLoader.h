/*
 * Declares the loader that fills a borrowed Schema. The protobuf classes are only
 * forward-declared, which keeps the large generated descriptor header out of every includer.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class DescriptorProto;
class EnumDescriptorProto;
class FieldDescriptorProto;
class FileDescriptorProto;
}  // namespace google::protobuf

namespace city::luamods::pbc {

class Schema;
class MessageType;
struct Field;

// Adds the files of a FileDescriptorSet to a schema, each once all the files
// it imports are present.
class SchemaLoader {
public:
    explicit SchemaLoader(Schema& schema) : schema_(schema) {}

    bool load(std::string_view bytes);

private:
    bool ready(const google::protobuf::FileDescriptorProto& file) const;
    void addFile(const google::protobuf::FileDescriptorProto& file);
    void addMessage(const google::protobuf::DescriptorProto& proto, const std::string& scope);
    void addEnum(const google::protobuf::EnumDescriptorProto& proto, const std::string& scope);
    void addExtension(const google::protobuf::FieldDescriptorProto& proto,
                      const std::string& scope);
    void addField(MessageType& owner, const google::protobuf::FieldDescriptorProto& proto,
                  std::string name);
    void resolve(Field& field);
    void resolvePending();

    Schema& schema_;
    // Syntax of the file being added; it is overwritten for each file.
    bool proto3_ = false;
    // Borrowed fields waiting for their type names to be linked. The message types own them and
    // must keep them in place until resolvePending has run.
    std::vector<Field*> pending_;
};

}  // namespace city::luamods::pbc
