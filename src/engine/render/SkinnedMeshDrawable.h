#pragma once

#include "engine/render/Drawable.h"

namespace engine {

// Carries materials for skinned models; skinning is not drawn.
class SkinnedMeshDrawable : public Drawable {
public:
    void draw(RenderContext&) override {}
};

}  // namespace engine
