#pragma once

#include <glm/vec4.hpp>

namespace engine::gui::text {

enum class Align { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
// The paragraph direction: from the first strong character, or forced.
enum class Direction { Auto, LeftToRight, RightToLeft };

// How a stretch of text looks. Bold and italic are synthesised from the faces.
struct TextStyle {
    static constexpr float kMinSize = 1.0f;
    static constexpr float kMaxSize = 512.0f;

    float size = 16.0f;
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int link = -1;  // index of the link the text belongs to, or -1

    bool operator==(const TextStyle&) const = default;
};

}  // namespace engine::gui::text
