#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/gui/BlendMode.h"

namespace engine {
class Texture;
}

namespace engine::gui {

// What an element shows across its rect: texels of a texture (left, top,
// right, bottom; reversed edges flip) tinted by a colour.
struct PaintSource {
    const Texture* texture = nullptr;
    glm::vec4 texels{0.0f};
    glm::vec4 color{1.0f};
    BlendMode blend = BlendMode::Normal;
    bool clippedByMasks = true;  // false draws it through the masks above it
    // The part of the rect the texels cover, from its top-left corner; zero for all of it.
    glm::vec2 cover{0.0f};
};

}  // namespace engine::gui
