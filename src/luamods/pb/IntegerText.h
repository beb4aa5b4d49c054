#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace city::luamods::pb {

// 64-bit integers as text, for interpreters whose numbers are doubles:
// "#123", "#-0x7B", "42", "0x2A".
class IntegerText {
public:
    // Accepts an optional '#', an optional sign, then decimal or 0x digits, and
    // nothing else. Negative values come back as their two's complement.
    static bool parse(std::string_view text, uint64_t& bits);
    static std::string format(uint64_t bits, bool isSigned, bool hex);
};

}  // namespace city::luamods::pb
