#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/gui/text/GlyphAtlas.h"
#include "engine/gui/text/TextStyle.h"

namespace engine::gui::text {

// A stretch of text in one style, or (box >= 0) an inline box of the given
// size standing on the baseline, such as a picture.
struct TextRun {
    std::string text;
    TextStyle style;
    int box = -1;
    glm::vec2 boxSize{0.0f};
};

struct LayoutOptions {
    float width = 0.0f;  // the box lines are aligned in; 0 for the text's own width
    bool wrap = false;   // break lines longer than `width`
    bool singleLine = false;
    Align align = Align::Left;
    Direction direction = Direction::Auto;
    float lineSpacing = 0.0f;  // extra pixels between lines
};

struct PlacedGlyph {
    GlyphKey key;
    glm::vec2 pen{0.0f};  // baseline origin, layout pixels
    glm::vec4 color{1.0f};
    int run = 0;
    uint32_t byte = 0;  // offset of its first character in the run's text
};

struct PlacedBox {
    int box = 0;
    int run = 0;
    glm::vec2 topLeft{0.0f};
    glm::vec2 size{0.0f};
};

struct Underline {
    glm::vec4 rect{0.0f};  // left, top, right, bottom
    glm::vec4 color{1.0f};
};

// Where a caret stands before the character at `byte` of `run` (or after the
// text, for the stop past the end).
struct CaretStop {
    int run = 0;
    uint32_t byte = 0;
    int line = 0;
    float x = 0.0f;
};

struct Line {
    float top = 0.0f;
    float height = 0.0f;
    float baseline = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
};

// Shaped, broken and placed text: lines top to bottom, glyphs in drawing
// order, right-to-left runs laid out right to left.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<PlacedBox> boxes;
    std::vector<Underline> underlines;
    std::vector<Line> lines;
    std::vector<CaretStop> carets;     // in text order, one past the end last
    std::vector<glm::vec4> linkAreas;  // left, top, right, bottom
    std::vector<int> linkOfArea;
    glm::vec2 size{0.0f};      // widest line and the height of all lines
    bool rightToLeft = false;  // the first paragraph's direction

    static TextLayout make(const std::vector<TextRun>& runs, const LayoutOptions& options);
    // The link under a point, or -1.
    int linkAt(glm::vec2 point) const;
};

}  // namespace engine::gui::text
