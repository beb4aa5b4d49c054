/*
 * Converts between raw bytes and spaced uppercase hex text. Encoding writes two digits per byte;
 * decoding pairs digits up again.
 */
#include "luamods/pb/Hex.h"

#include <cctype>

namespace city::luamods::pb {

namespace {
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string Hex::encode(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    // Unsigned, so that bytes from 0x80 up give a table index of 8 to 15 and not a negative one.
    for (unsigned char byte : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool Hex::decode(std::string_view text, std::string& bytes) {
    // Holds the first digit of a pair, or -1 between pairs. Whitespace may even split a pair: "0
    // A" gives the byte 0x0A.
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        int value = digitValue(c);
        if (value < 0) return false;
        if (high < 0) {
            high = value;
        } else {
            // Bytes are appended to what the string already holds, and remain there if a later
            // character fails.
            bytes += static_cast<char>(high * 16 + value);
            high = -1;
        }
    }
    return high < 0;
}

}  // namespace city::luamods::pb
