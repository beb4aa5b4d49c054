#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Handle.h"
#include "luamods/protobuf_c/MessageType.h"
#include "luamods/protobuf_c/NameMap.h"

namespace city::luamods::pbc {

// One environment: the message and enum types of every registered file.
class Schema : public Handle {
public:
    Schema();

    // Registers a serialized FileDescriptorSet; on failure lastError() says why.
    bool registerSet(std::string_view bytes);

    const MessageType* message(std::string_view name) const;
    const EnumType* enumType(std::string_view name) const;
    MessageType* mutableMessage(std::string_view name);

    // nullptr when the name is already taken.
    MessageType* addMessage(const std::string& name);
    EnumType* addEnum(const std::string& name);

    template <typename F>
    void forEachMessage(F&& f) const {
        for (const auto& [name, type] : messages_)
            f(*type);
    }

    bool hasFile(std::string_view name) const { return files_.count(std::string(name)) != 0; }
    void addFile(const std::string& name) { files_.insert(name); }

    void setError(std::string text) { lastError_ = std::move(text); }
    std::string& errorSlot() { return lastError_; }
    std::string takeError() { return std::exchange(lastError_, std::string()); }

private:
    NameMap<std::unique_ptr<MessageType>> messages_;
    NameMap<std::unique_ptr<EnumType>> enums_;
    std::unordered_set<std::string> files_;
    std::string lastError_;
};

}  // namespace city::luamods::pbc
