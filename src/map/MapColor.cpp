/*
 * Converts colour text into four floats from 0 to 1. A leading '#' sends the rest to parseHex, and
 * other text is looked up in the name table after lower-casing. Text that fits neither gives no
 * value, which parseOrClear turns into all zeros.
 */
#include "map/MapColor.h"
#include "engine/io/HexDigit.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace city {
namespace {

struct NamedColor {
    std::string_view name;
    glm::vec4 color;
};

// The lookup compares against lower-cased text, so a name added here must be lower-case to be
// found.
constexpr std::array<NamedColor, 23> kNames{{
    {"red", {1, 0, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, 160 / 255.0f, 1}},
    {"lightblue", {173 / 255.0f, 216 / 255.0f, 230 / 255.0f, 1}},
    {"purple", {128 / 255.0f, 0, 128 / 255.0f, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"silver", {192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1}},
    {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    {"black", {0, 0, 0, 1}},
    {"orange", {1, 165 / 255.0f, 0, 1}},
    {"brown", {165 / 255.0f, 42 / 255.0f, 42 / 255.0f, 1}},
    {"maroon", {128 / 255.0f, 0, 0, 1}},
    {"green", {0, 128 / 255.0f, 0, 1}},
    {"olive", {128 / 255.0f, 128 / 255.0f, 0, 1}},
    {"navy", {0, 0, 128 / 255.0f, 1}},
    {"teal", {0, 128 / 255.0f, 128 / 255.0f, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
}};

using engine::io::hexDigit;

std::optional<glm::vec4> parseHex(std::string_view digits) {
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    const bool shortForm = n <= 4;
    const size_t channels = shortForm ? n : n / 2;
    // Alpha starts at 1 and stays there when the text has three channels.
    glm::vec4 color(1.0f);
    for (size_t i = 0; i < channels; ++i) {
        int value = 0;
        if (shortForm) {
            const int d = hexDigit(digits[i]);
            if (d < 0) return std::nullopt;
            // A single digit stands for itself doubled, d * 16 + d: "8" becomes 136 and "f"
            // becomes 255, so the short form reaches full brightness.
            value = d * 17;
        } else {
            const int hi = hexDigit(digits[2 * i]);
            const int lo = hexDigit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "a5" gives 10 * 16 + 5 = 165, stored below as 165 / 255, about 0.647.
            value = hi * 16 + lo;
        }
        color[static_cast<int>(i)] = static_cast<float>(value) / 255.0f;
    }
    return color;
}

}  // namespace

std::optional<glm::vec4> MapColor::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return parseHex(text.substr(1));
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, so each char goes through
    // unsigned char first.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedColor& named : kNames)
        if (named.name == lower) return named.color;
    return std::nullopt;
}

glm::vec4 MapColor::parseOrClear(std::string_view text) {
    return parse(text).value_or(glm::vec4(0.0f));
}

}  // namespace city
