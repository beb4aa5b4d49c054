/*
 * Converts whole texts between UTF-8 and UTF-16 one code point at a time: toUtf16 reads with
 * decode and writes the units itself, toUtf8 joins surrogate pairs and writes with encode.
 * Malformed input does not stop either direction; a broken piece becomes U+FFFD and the conversion
 * goes on behind it.
 */
#include "engine/device/JavaText.h"

#include <cstdint>

namespace engine::device {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `at`, moving `at` past it. A broken sequence is
// one U+FFFD for its longest valid start, so the byte that broke it is read again.
char32_t decode(std::string_view s, std::size_t& at) {
    // Where char is signed, 0xE2 would be negative and miss the range tests below, hence the cast.
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        // A stray continuation byte, 0xC0, 0xC1 or anything above 0xF4 cannot lead. `at` is
        // already past it, so the caller's loop still advances.
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (at >= s.size()) return kReplacement;
        const unsigned char next = byte(at);
        // Only the second byte has a narrowed range. E2 82 41 gives one U+FFFD, and the next call
        // reads 41 as 'A'.
        if (i == 0 ? (next < low || next > high) : (next & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
        ++at;
    }
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::u16string JavaText::toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result, since no byte yields more than one unit: four bytes make at
    // most a pair.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t cp = decode(utf8, at);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its low ten
            // 0x200 give 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string JavaText::toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (isHigh(u) && i + 1 < utf16.size() && isLow(utf16[i + 1])) {
            encode(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00),
                   out);
            // The low half went out with its partner; read again, it would count as a lone
            // surrogate.
            ++i;
        } else if (isHigh(u) || isLow(u)) {
            encode(kReplacement, out);
        } else {
            encode(u, out);
        }
    }
    return out;
}

}  // namespace engine::device
