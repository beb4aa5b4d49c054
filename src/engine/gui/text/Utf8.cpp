/*
 * Converts between UTF-8 bytes and code points. Decoding tries a whole sequence at each position
 * and, where none is well formed, takes one byte as an invalid unit, so the units cover the text
 * in order without gaps. Encoding replaces values that UTF-8 cannot carry with the replacement
 * character.
 */
#include "engine/gui/text/Utf8.h"

namespace engine::gui::text {
namespace {

// Length of a well-formed sequence starting at `i`, or 0.
int sequence(std::string_view text, size_t i, char32_t& out) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    int n = 0;
    char32_t cp = 0, min = 0;
    if ((lead & 0xE0) == 0xC0) {
        n = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; testing this first keeps the loop
    // from reading past the end.
    if (i + n > text.size()) return 0;
    for (int k = 1; k < n; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    // The minimum for each length catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 a
    // two-byte form needs.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return n;
}

}  // namespace

std::vector<CodeUnit> Utf8::decode(std::string_view text) {
    std::vector<CodeUnit> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        CodeUnit unit;
        unit.offset = static_cast<uint32_t>(i);
        const int n = sequence(text, i, unit.codePoint);
        if (n == 0) {
            // Advancing by a single byte lets decoding resume at the next one: C3 41 gives an
            // invalid C3, then a valid 'A'.
            unit.codePoint = static_cast<unsigned char>(text[i]);
            unit.valid = false;
            unit.length = 1;
        } else {
            unit.length = static_cast<uint8_t>(n);
        }
        i += unit.length;
        out.push_back(unit);
    }
    return out;
}

void Utf8::append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: its upper bits, 3, go into the lead byte and its low six, 0x29,
        // into the second.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf8::encode(char32_t cp) {
    std::string out;
    append(out, cp);
    return out;
}

size_t Utf8::length(std::string_view text) {
    return decode(text).size();
}

}  // namespace engine::gui::text
