/*
 * Turns JSON text into a value once a scan has bounded its nesting. The scan only counts brackets
 * outside strings; whether the text is JSON at all is left to the library. Its JSON exceptions are
 * caught here and become an empty result with a message.
 */
#include "engine/io/JsonText.h"

namespace engine::io {
namespace {

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string plainMessage(const nlohmann::json::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

// Shared by both value types; the ordered one keeps object keys in the order they were inserted.
template <class Json>
std::optional<Json> parseWithin(std::string_view text, std::string* error, int maxDepth) {
    if (!JsonText::withinDepth(text, maxDepth, error)) return std::nullopt;
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = plainMessage(e);
    }
    return std::nullopt;
}

}  // namespace

bool JsonText::withinDepth(std::string_view text, int maxDepth, std::string* error) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[1]]" passes and "[[[1]]]" is refused at byte 3, counted from 1.
            if (++depth > maxDepth) {
                if (error) {
                    *error = "nested deeper than " + std::to_string(maxDepth) + " levels at byte " +
                             std::to_string(i + 1);
                }
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Bracket kinds are not matched and a surplus closer is ignored, so depth never goes
            // below 0. Text such as "[}" passes here and is refused by the parser.
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> JsonText::parse(std::string_view text, std::string* error,
                                              int maxDepth) {
    return parseWithin<nlohmann::json>(text, error, maxDepth);
}

std::optional<nlohmann::ordered_json> JsonText::parseOrdered(std::string_view text,
                                                             std::string* error, int maxDepth) {
    return parseWithin<nlohmann::ordered_json>(text, error, maxDepth);
}

}  // namespace engine::io
