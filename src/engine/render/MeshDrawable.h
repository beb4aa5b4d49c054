#pragma once

#include "engine/render/Drawable.h"

namespace engine {

// Draws the mesh of the MeshHolder on its object with its material: the main
// texture and colour for the default program, or the named shader.
class MeshDrawable : public Drawable {
public:
    void draw(RenderContext& context) override;
};

}  // namespace engine
