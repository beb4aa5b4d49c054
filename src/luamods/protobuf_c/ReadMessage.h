#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "luamods/protobuf_c/Handle.h"
#include "luamods/protobuf_c/MessageType.h"

namespace city::luamods::pbc {

// A decoded message, read field by field. Sub-messages are decoded along
// with their parent (so bad bytes fail up front) and live as long as it.
class ReadMessage : public Handle {
public:
    struct Entry {
        uint32_t field;   // index in the type's field list
        uint32_t length;  // bytes and messages: length of the value
        uint64_t bits;    // scalar: wire bits; bytes and messages: offset
        uint32_t child;   // messages: index of the decoded sub-message
    };

    // Copies the bytes; nullptr with a reason in `error` when they are malformed.
    static std::unique_ptr<ReadMessage> parse(const MessageType& type, std::string_view bytes,
                                              std::string& error);
    // Like parse, but reads the caller's bytes in place; they must outlive the message.
    static std::unique_ptr<ReadMessage> view(const MessageType& type, std::string_view bytes,
                                             std::string& error);

    const MessageType& type() const { return type_; }
    size_t size(const Field& field) const;
    // The i-th value of the field; for a single field any i reads the last one.
    const Entry* entry(const Field& field, size_t i) const;
    std::string_view bytes(const Entry& e) const { return data_.substr(e.bits, e.length); }
    // The sub-message, or an empty one of the field's type when absent.
    ReadMessage* child(const Field& field, size_t i);

    // Used while decoding.
    ReadMessage(const MessageType& type, std::string_view data);
    bool decode(std::string& error, int depth);
    bool scalar(const Field& field, uint64_t bits);
    bool bytes(const Field& field, const uint8_t* data, size_t size);
    void expect(const Field&, size_t count) { entries_.reserve(entries_.size() + count); }

private:
    std::pair<const Entry*, const Entry*> range(const Field& field) const;

    const MessageType& type_;
    std::string owned_;
    std::string_view data_;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<ReadMessage>> children_;
    std::map<uint32_t, std::unique_ptr<ReadMessage>> defaults_;
    int depth_ = 0;
    std::string* error_ = nullptr;
};

}  // namespace city::luamods::pbc
