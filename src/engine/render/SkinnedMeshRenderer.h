#pragma once

#include "engine/render/Renderer.h"

namespace engine {

// Carries materials for skinned models; skinning is not drawn.
class SkinnedMeshRenderer : public Renderer {
public:
    void draw(RenderContext&) override {}
};

}  // namespace engine
