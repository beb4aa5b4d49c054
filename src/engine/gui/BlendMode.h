#pragma once

namespace engine::gui {

// How an element's pixels combine with what is under them. The numbers are
// what package descriptions and scripts pass.
enum class BlendMode : int {
    Normal = 0,  // over, by the pixel's alpha
    None = 1,    // replaces what is under it
    Add = 2,     // adds its colour, by its alpha
    Multiply = 3,
};

}  // namespace engine::gui
