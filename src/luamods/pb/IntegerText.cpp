/*
 * Parses and prints 64-bit integers as text, working on an unsigned magnitude with the sign kept
 * apart.
 */
#include "luamods/pb/IntegerText.h"

#include <charconv>
#include <limits>

namespace city::luamods::pb {

bool IntegerText::parse(std::string_view text, uint64_t& bits) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Needs a character after the prefix: a bare "0x" is read as decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Refuses a second sign, as in "--5" or "0x-5", and text without digits.
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // A negative magnitude may reach 2^63, the lowest int64, while a positive one may use all 64
    // bits. The output is left untouched on failure.
    if (negative && magnitude > uint64_t{1} << 63) return false;
    bits = negative ? ~magnitude + 1 : magnitude;
    return true;
}

std::string IntegerText::format(uint64_t bits, bool isSigned, bool hex) {
    bool negative = isSigned && static_cast<int64_t>(bits) < 0;
    // Negating as unsigned also works for the lowest int64, whose magnitude 2^63 has no signed
    // form.
    uint64_t magnitude = negative ? ~bits + 1 : bits;
    char digits[32];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude, hex ? 16 : 10);
    std::string text("#");
    if (negative) text += '-';
    if (hex) text += "0x";
    // Uppercases the digits from to_chars but not the "0x": -123 signed in hex gives "#-0x7B".
    for (const char* p = digits; p != end; ++p)
        text += hex && *p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p;
    return text;
}

}  // namespace city::luamods::pb
