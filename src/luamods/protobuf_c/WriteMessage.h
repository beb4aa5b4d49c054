#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "luamods/protobuf_c/Handle.h"
#include "luamods/protobuf_c/MessageType.h"

namespace city::luamods::pbc {

// Builds one message. Plain fields go out in the order they are written,
// then each packed field's run, then the sub-messages.
class WriteMessage : public Handle {
public:
    explicit WriteMessage(const MessageType& type)
        : Handle(HandleKind::WriteMessage), type_(type) {}

    const MessageType& type() const { return type_; }

    void integer(const Field& field, int64_t value);
    void real(const Field& field, double value);
    // False when the value does not fit the field (an unknown enum name, or
    // a field that takes no text).
    bool string(const Field& field, std::string_view value);
    // Nullptr unless the field is a message field of a known type.
    WriteMessage* message(const Field& field);

    // The encoded message; valid until the next change or serialize.
    const std::string& serialize();

private:
    void appendTo(std::string& out) const;
    std::string& packedRun(const Field& field);

    const MessageType& type_;
    std::string plain_;
    std::vector<std::pair<const Field*, std::string>> packed_;
    std::vector<std::pair<const Field*, std::unique_ptr<WriteMessage>>> children_;
    std::string output_;
};

}  // namespace city::luamods::pbc
