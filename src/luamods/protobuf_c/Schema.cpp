/*
 * Keeps message and enum types by full name and leaves registration to SchemaLoader, which calls
 * back into the add and lookup methods here. The constructor first loads descriptor.proto itself,
 * so its types are registered ahead of the caller's files.
 */
#include "luamods/protobuf_c/Schema.h"

#include <google/protobuf/descriptor.pb.h>

#include "luamods/protobuf_c/SchemaLoader.h"

namespace city::luamods::pbc {

namespace {

// descriptor.proto as a FileDescriptorSet, built once from libprotobuf's own copy.
const std::string& descriptorSet() {
    // A function-local static is initialised once, even with several threads, and the returned
    // reference stays valid for later callers.
    static const std::string bytes = [] {
        google::protobuf::FileDescriptorSet set;
        google::protobuf::FileDescriptorProto::descriptor()->file()->CopyTo(set.add_file());
        return set.SerializeAsString();
    }();
    return bytes;
}

}  // namespace

Schema::Schema() : Handle(HandleKind::Schema) {
    registerSet(descriptorSet());
    lastError_.clear();
}

bool Schema::registerSet(std::string_view bytes) {
    return SchemaLoader(*this).load(bytes);
}

const MessageType* Schema::message(std::string_view name) const {
    auto found = findName(messages_, name);
    return found ? found->get() : nullptr;
}

const EnumType* Schema::enumType(std::string_view name) const {
    auto found = findName(enums_, name);
    return found ? found->get() : nullptr;
}

MessageType* Schema::mutableMessage(std::string_view name) {
    auto it = messages_.find(name);
    return it == messages_.end() ? nullptr : it->second.get();
}

MessageType* Schema::addMessage(const std::string& name) {
    // Messages and enums share one set of names: once an enum "a.B" exists, adding a message "a.B"
    // returns nullptr and leaves the enum alone.
    if (messages_.count(name) || enums_.count(name)) return nullptr;
    auto type = std::make_unique<MessageType>(name);
    // Taken before the move empties type. The object stays at this address while the map owns it,
    // so callers can keep the pointer.
    MessageType* raw = type.get();
    messages_.emplace(name, std::move(type));
    return raw;
}

EnumType* Schema::addEnum(const std::string& name) {
    if (messages_.count(name) || enums_.count(name)) return nullptr;
    auto type = std::make_unique<EnumType>(name);
    EnumType* raw = type.get();
    enums_.emplace(name, std::move(type));
    return raw;
}

}  // namespace city::luamods::pbc
