#pragma once

namespace engine::gui {

// Process-wide text switches of the UI toolkit. Fonts need extra glyph
// handling when a channel offers Turkish or Russian; once a channel has
// offered one, the switch stays on for the rest of the process.
class TextSettings {
public:
    static bool canTurkis();
    static void setCanTurkis(bool enabled);
    static bool canRussian();
    static void setCanRussian(bool enabled);
};

}  // namespace engine::gui
