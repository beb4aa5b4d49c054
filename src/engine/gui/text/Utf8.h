#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gui::text {

// One code point of a UTF-8 text, or one byte that is not part of a valid
// sequence (valid false, `codePoint` then the byte itself).
struct CodeUnit {
    char32_t codePoint = 0;
    uint32_t offset = 0;
    uint8_t length = 1;
    bool valid = true;
};

class Utf8 {
public:
    static constexpr char32_t kReplacement = 0xFFFD;

    // Walks the text; overlong forms, surrogates and values past U+10FFFF are invalid bytes.
    static std::vector<CodeUnit> decode(std::string_view text);
    static void append(std::string& out, char32_t codePoint);
    static std::string encode(char32_t codePoint);
    // Code points plus invalid bytes.
    static size_t length(std::string_view text);
};

}  // namespace engine::gui::text
