#pragma once
#include <string>
#include <string_view>

namespace city::luamods::pb {

// Byte dumps for people: "0A 03 01".
class Hex {
public:
    static std::string encode(std::string_view bytes);
    // Whitespace between digits is ignored; false on any other non-hex character
    // or an odd number of digits.
    static bool decode(std::string_view text, std::string& bytes);
};

}  // namespace city::luamods::pb
