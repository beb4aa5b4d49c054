#pragma once

#include <optional>
#include <string_view>

#include <glm/vec4.hpp>

namespace city {

// HTML colour strings as map templates write them: "#RGB", "#RGBA",
// "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "white", ...).
class MapColor {
public:
    static std::optional<glm::vec4> parse(std::string_view text);
    // The colour, or transparent black when the string does not parse.
    static glm::vec4 parseOrClear(std::string_view text);
};

}  // namespace city
