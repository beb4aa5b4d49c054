#pragma once

#include "engine/assets/AssetStore.h"
#include "engine/assets/Texture.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

// A rectangle of a texture with a pivot. Several sprites share one texture.
// The rect is in texture pixels (x, y from the top-left corner, width,
// height); the pivot is relative to the rect, (0, 0) top-left, (1, 1) bottom-right.
class Sprite : public Asset {
public:
    Sprite(Ref<Texture> texture, glm::vec4 rect, glm::vec2 pivot, std::string name = {});
    static Ref<Sprite> create(Ref<Texture> texture, glm::vec4 rect, glm::vec2 pivot,
                              std::string name = {});

    const Ref<Texture>& texture() const { return texture_; }
    glm::vec4 rect() const { return rect_; }
    glm::vec2 pivot() const { return pivot_; }

private:
    Ref<Texture> texture_;
    glm::vec4 rect_;
    glm::vec2 pivot_;
};

}  // namespace engine
