#pragma once

#include "engine/render/Renderer.h"

namespace engine {

// Draws the mesh of the MeshFilter on its object with its material: the main
// texture and colour for the default program, or the named shader.
class MeshRenderer : public Renderer {
public:
    void draw(RenderContext& context) override;
};

}  // namespace engine
