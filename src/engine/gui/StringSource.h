#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine::gui {

// The translated texts UI packages show instead of their built-in ones: an
// XML table of <string name="...">text</string> entries under one root.
// Process-wide; installing a table replaces the previous one.
class StringSource {
public:
    // False (table unchanged) when the text is not well-formed XML.
    static bool install(const std::string& xml);
    static void clear();
    static std::optional<std::string> lookup(const std::string& name);
    static std::size_t size();
};

}  // namespace engine::gui
