#pragma once

#include <glm/vec2.hpp>

namespace engine {
class Texture;
}

namespace engine::gui::text {

struct TextLayout;

// Draws laid-out text (glyphs from the atlas, underlines) over a texture,
// with the layout's origin at `origin` in the texture's pixels.
class TextRaster {
public:
    static void draw(const TextLayout& layout, Texture& texture, glm::vec2 origin);
};

}  // namespace engine::gui::text
