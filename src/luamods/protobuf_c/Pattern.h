#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "luamods/protobuf_c/Handle.h"
#include "luamods/protobuf_c/MessageType.h"

namespace city::luamods::pbc {

// One value on its way between a script and a pattern slot.
struct PatternValue {
    enum Kind : uint8_t { Integer, Real, Bytes } kind = Integer;
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// A fixed list of fields with a storage kind each ("name %s id %d ..."),
// packed and unpacked as positional values.
class Pattern : public Handle {
public:
    struct Slot {
        const Field* field;
        char spec;  // d D F f b h c s a
    };

    static std::unique_ptr<Pattern> create(const MessageType& type, std::string_view format,
                                           std::string& error);
    // The size token scripts pass back with a format of value codes (i r b s
    // m x p d u, upper case for arrays); 0 for a malformed format.
    static size_t formatSize(std::string_view codes);

    const MessageType& type() const { return type_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // Slot positions sorted by field number, the order pack writes them.
    const std::vector<uint32_t>& writeOrder() const { return writeOrder_; }

    // Narrows a value to the slot's storage kind (int32, int16, float ...).
    static void store(char spec, const Field& field, PatternValue& value);
    // Appends one value (tag included unless `packedRun`); false when it does not fit.
    static bool write(std::string& out, const Field& field, const PatternValue& value,
                      bool packedRun);
    // True when an optional field holds its default and may be left out.
    static bool isDefault(const Field& field, const PatternValue& value);
    // The field's default in the form write() and store() take.
    static PatternValue defaultValue(const Field& field);

    Pattern(const MessageType& type) : Handle(HandleKind::Pattern), type_(type) {}

private:
    const MessageType& type_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> writeOrder_;
};

}  // namespace city::luamods::pbc
