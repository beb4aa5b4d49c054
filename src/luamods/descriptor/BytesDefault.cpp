/*
 * Undoes C-style escapes in one pass over the text: an ordinary character is copied, and a
 * backslash makes the loop consume the escape after it and append one byte.
 */
#include "luamods/descriptor/BytesDefault.h"

namespace city::luamods::descriptor {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool octalDigit(char c) {
    return c >= '0' && c <= '7';
}

}  // namespace

std::string unescapeBytes(const std::string& text) {
    // The two strings pair up by position, so a new escape needs a character at the same place in
    // both.
    static const std::string from = "ntrabfv", to = "\n\t\r\a\b\f\v";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash that ends the text has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char e = text[++i];
        if (octalDigit(e)) {
            // Takes up to three octal digits: \101 gives 1, then 8, then 65, which is 'A'.
            int value = e - '0';
            for (int digits = 1; digits < 3 && i + 1 < text.size() && octalDigit(text[i + 1]);
                 ++digits)
                value = value * 8 + (text[++i] - '0');
            out += static_cast<char>(value);
        } else if (e == 'x') {
            // Takes up to two hex digits: \x41 gives 4, then 65.
            int value = 0;
            for (int digits = 0; digits < 2 && i + 1 < text.size() && hexDigit(text[i + 1]) >= 0;
                 ++digits)
                value = value * 16 + hexDigit(text[++i]);
            out += static_cast<char>(value);
        } else {
            // An escape not in the list, such as \" or \\, stands for the character itself.
            const size_t at = from.find(e);
            out += at == std::string::npos ? e : to[at];
        }
    }
    return out;
}

}  // namespace city::luamods::descriptor
