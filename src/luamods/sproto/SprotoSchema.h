#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace city::luamods::sproto {

enum class FieldKind : uint8_t { Integer, Boolean, String, Double, Struct };

struct SprotoType;

struct SprotoField {
    std::string name;
    int tag = -1;
    FieldKind kind = FieldKind::Integer;
    bool array = false;
    bool binary = false;
    int decimals = 0;                  // integer(p): the wire carries round(v * 10^p)
    double scale = 1.0;                // 10^decimals
    const SprotoType* type = nullptr;  // element type of struct fields
    int keyField = -1;                 // *T(k): index of k among type->fields
    bool map = false;                  // *T(): first field of T is the key, second the value
};

struct SprotoType {
    // Lets the module tell a type handle from any other light userdata, such as a schema.
    static constexpr uint32_t kMagic = 0x53505459;
    uint32_t magic = kMagic;
    std::string name;
    std::vector<SprotoField> fields;  // ascending tags
};

struct SprotoProtocol {
    std::string name;
    int tag = -1;
    const SprotoType* request = nullptr;
    const SprotoType* response = nullptr;
    bool confirm = false;  // "response nil": a reply without a body
};

// A compiled schema. Handles given to scripts point into it, so it never changes after parse.
class SprotoSchema {
public:
    // Returns null when the bytes are not a well-formed schema.
    static std::unique_ptr<SprotoSchema> parse(const uint8_t* data, size_t size);

    const std::vector<SprotoType>& types() const { return types_; }
    const std::vector<SprotoProtocol>& protocols() const { return protocols_; }
    const SprotoType* findType(std::string_view name) const;
    const SprotoProtocol* findProtocol(std::string_view name) const;
    const SprotoProtocol* findProtocol(int tag) const;
    std::string describe() const;

private:
    class Reader;

    std::vector<SprotoType> types_;
    std::vector<SprotoProtocol> protocols_;
};

}  // namespace city::luamods::sproto
